#include "align/align_command.h"

#include "shell/bus_screen.h"

namespace {

struct TargetEntry {
  uint8_t target_byte;
  uint8_t code_offset;
};

constexpr std::array<TargetEntry, 3> kTargets = {{
    {0x03, 0x00},  // low power
    {0x04, 0x00},  // coded deviation
    {0x04, 0x10},  // decrypted audio
}};

// By AlignStep.
constexpr std::array<uint8_t, 5> kStepCodes = {0x01, 0x00, 0x02, 0x05, 0x04};

constexpr uint8_t kAlignParameter = 0x03;
constexpr uint8_t kAlignOpcode = 0x5A;

}  // namespace

bool AlignFrame(uint16_t action, std::array<uint8_t, 4>& frame) {
  size_t target = action / kAlignStepsPerTarget;
  size_t step = action % kAlignStepsPerTarget;
  if (target >= kTargets.size() || step >= kStepCodes.size()) return false;
  frame = {kTargets[target].target_byte,
           static_cast<uint8_t>(kStepCodes[step] + kTargets[target].code_offset),
           kAlignParameter, kAlignOpcode};
  return true;
}

void SendAlignCommand(Aligner& al, uint16_t action) {
  std::array<uint8_t, 4> frame{};
  if (!AlignFrame(action, frame)) return;
  Platform& p = *al.shell.platform;
  al.bus_report.drawn_notices.clear();
  // A line that cannot be used gets no frame; its report has held the
  // reason until a key, as a failure's message is held.
  const bool usable = BusOpen(p, al.bus);
  if (usable) BusSendFrame(p, al.bus, frame[0], frame[1], frame[2], frame[3]);
  const bool sent = usable && al.bus.result == kBusOk;
  if (!sent) al.align_error = 1;
  if (usable && !sent) ShowBusResult(al.shell, static_cast<int16_t>(al.bus.result));
  BusClose(p, al.bus);
  // The screen is redrawn after a command that went through, so its notices
  // wait to be shown as warnings; a failure's message has shown them already.
  if (sent) KeepNoticesAsWarnings(al.shell, al.bus_report);
  al.bus_report.drawn_notices.clear();
  ShowSerialWarnings(al.shell);
}
