// The whole of rptprog on the test platform, from its first screen, with the
// virtual repeater on COM1 and its folder laid out as rptinst leaves it:
// any keys, and a repeater with any of its faults, its memory kept in a file
// or not. Menus, editor, archive
// files, help, program and read all run; none may fault or hang (libFuzzer
// counts a run that never asks for a key again as a timeout).
//
// Input: one byte of repeater faults, then the keys.
#include <cstdint>
#include <string>
#include <string_view>

#include "files/install_file.h"
#include "fuzz/fuzz_support.h"
#include "prog/programmer.h"
#include "repeater/virtual_backend.h"
#include "shell/help.h"

namespace {

constexpr std::string_view kKeep[] = {kInstallFileName, kHelpFileName};
constexpr size_t kMaxKeys = 4096;

// The folder for every run: INSTALL.DTA with COM1 and data directory C:
// (the folder itself) and a help file of numbered lines; archive files of
// the run before are removed.
void LayOutFolder() {
  static bool laid_out = false;
  ClearScratchExcept(kKeep);
  if (laid_out) return;
  laid_out = true;
  InstallRecord rec{kDefaultPortWord, "C:", "C:\\RPT"};
  InstallBytes bytes{};
  EncodeInstallRecord(rec, bytes);
  PutScratchFile(kInstallFileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::string help;
  for (int i = 0; i < 600; ++i) help += "help line " + std::to_string(i) + "\r\n";
  PutScratchFile(kHelpFileName, help);
}

}  // namespace

// The repeater's faults, then the keys.
FUZZ_INPUT_LIMIT(1 + kMaxKeys)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LayOutFolder();
  FuzzReader in{{data, size}};
  const uint8_t faults = in.Byte();
  std::vector<Key> keys = KeysOf(in.Take(kMaxKeys));

  TestPlatform tp;
  Platform& p = tp.p;
  p.files.current_directory = FuzzScratchDir();
  p.host.drives[2] = FuzzScratchDir();
  p.host.com[0] = "virtual";
  VirtualSettings& v = VirtualSettingsOf(p);
  v.noise = (faults & 0x01) ? 0.01 : 0;
  v.drop = (faults & 0x02) ? 0.01 : 0;
  v.bad_check = (faults & 0x04) ? 0.01 : 0;
  v.power = (faults & 0x08) == 0;
  v.busy = (faults & 0x30) == 0x10 ? VirtualBusy::kStuck
           : (faults & 0x30) == 0x20 ? VirtualBusy::kAfterWrite
                                     : VirtualBusy::kFree;
  v.seed = faults;
  // The repeater's memory in a file of the folder, taken and given back at
  // every open and close of the line.
  if ((faults & 0x40) != 0) v.memory_file = FuzzScratchDir() + "/repeater.mem";

  {
    Programmer pg(p);
    tp.terminal.Press(keys);
    RunScript([&] { RunProgrammer(pg); });
    FuzzCheck(p.screen.cursor_row >= 1 && p.screen.cursor_row <= kScreenRows + 1, "cursor row off the screen");
  }
  return 0;
}
