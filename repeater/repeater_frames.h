// The repeater's side of the frame protocol: what it does with a five-byte
// frame it has heard. A frame whose check byte is wrong is ignored. A read
// (0x87) schedules a five-byte reply after the reply delay: address high,
// address low, the byte, 0x07, the check byte. A write (0x07) goes into
// memory; control frames (0x08) are taken, the transfer start and end among
// them; alignment frames (0x5A) go to the alignment model.
#ifndef REPEATER_REPEATER_FRAMES_H_
#define REPEATER_REPEATER_FRAMES_H_

#include <cstdint>

struct VirtualRepeater;

// How long VIRTUAL.BUSY = after-write holds the busy line after a frame that
// expects no reply, as an EEPROM write cycle would.
constexpr uint64_t kAfterWriteHoldUs = 10000;

// The frame in r.frame was heard completely at bus time `end`.
void HandleFrame(VirtualRepeater& r, uint64_t end);

#endif  // REPEATER_REPEATER_FRAMES_H_
