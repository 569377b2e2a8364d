// The repeater's three alignment values as a service technician adjusts
// them: low power, coded deviation and decrypted audio. An alignment frame
// (0x5A) names a value by its target byte and the offset on its step code
// (03/00, 04/00, 04/10; byte 2 is always 0x03). Start puts the value into a
// temporary state at its start; up and down step it within its range; save
// writes it to memory, where VIRTUAL.MEMORY keeps it; exit ends the
// adjustment, dropping a value not saved.
#ifndef REPEATER_REPEATER_ALIGNMENT_H_
#define REPEATER_REPEATER_ALIGNMENT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The saved values lie at this bus address and the two after it.
constexpr uint16_t kAlignmentAddress = 0x8010;
constexpr int kAlignmentValueCount = 3;

struct AlignmentTarget {
  uint8_t target_byte;
  uint8_t code_offset;
  uint8_t low;
  uint8_t high;
  uint8_t start;
  uint8_t factory;  // the saved value of a repeater fresh from the factory
};
constexpr std::array<AlignmentTarget, kAlignmentValueCount> kAlignmentTargets = {{
    {0x03, 0x00, 0, 30, 0, 15},
    {0x04, 0x00, 0, 99, 50, 50},
    {0x04, 0x10, 0, 99, 50, 50},
}};
enum AlignmentStep : uint8_t {
  kAlignStepDown = 0x00, kAlignStepUp = 0x01, kAlignStepStart = 0x02,
  kAlignStepExit = 0x04, kAlignStepSave = 0x05,
};
constexpr uint8_t kAlignmentParameter = 0x03;

struct VirtualAlignment {
  int target = -1;        // the value being adjusted, -1: none
  uint8_t temporary = 0;  // its present value, in force but not saved
  int ignored = 0;        // alignment frames that asked for nothing it could do
};

// Does what an alignment frame asks of the values, saving into memory.
// Returns whether a saved value changed.
bool ApplyAlignmentFrame(VirtualAlignment& al, const std::array<uint8_t, 5>& frame,
                         std::vector<uint8_t>& memory);

#endif  // REPEATER_REPEATER_ALIGNMENT_H_
