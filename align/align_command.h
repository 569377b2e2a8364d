// The alignment commands: one frame to the repeater for each step of an
// adjustment. An action number is 6 x target + step; the repeater applies and
// stores the value itself, the program only counts the steps it sent.
//
//   target 0 low power (target byte 03), 1 coded deviation (04),
//          2 decrypted audio (04, step codes + 0x10)
//   step   0 up (code 01), 1 down (00), 2 start (02), 3 save (05), 4 exit (04)
//
// Frame: target byte, step code + offset, 0x03, 0x5A and the check byte.
// Opcode 0x5A has bit 7 clear, so no reply is awaited. Actions 5, 11 and
// anything above 16 are no actions at all.
#ifndef ALIGN_ALIGN_COMMAND_H_
#define ALIGN_ALIGN_COMMAND_H_

#include <array>
#include <cstdint>

#include "align/aligner_record.h"

enum AlignTarget : uint16_t {
  kAlignLowPower = 0,
  kAlignCodedDeviation = 1,
  kAlignDecryptedAudio = 2,
};

enum AlignStep : uint16_t {
  kAlignUp = 0,
  kAlignDown = 1,
  kAlignStart = 2,
  kAlignSave = 3,
  kAlignExit = 4,
};

constexpr uint16_t kAlignStepsPerTarget = 6;
constexpr uint16_t AlignAction(AlignTarget target, AlignStep step) {
  return static_cast<uint16_t>(kAlignStepsPerTarget * target + step);
}

// Frame bytes 0 to 3 of an action; false, with frame untouched, when the
// number is not an action.
bool AlignFrame(uint16_t action, std::array<uint8_t, 4>& frame);

// Opens the line, sends the action's frame and closes the line again; a
// number that is no action sends nothing. When the frame fails, align_error
// becomes 1 and ShowBusResult shows the failure until a key comes: on return
// the key stays unread and the alert line is blank again. A line that cannot
// be used (another program holds the device) gets no frame: align_error
// becomes 1 and the reason stands on the notice line until a key, likewise. Nothing here clears
// align_error or waits before or between commands.
void SendAlignCommand(Aligner& al, uint16_t action);

#endif  // ALIGN_ALIGN_COMMAND_H_
