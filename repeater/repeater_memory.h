// The repeater's memory: 65536 bytes by bus address, as a repeater fresh
// from the factory holds them, and VIRTUAL.MEMORY, the file that keeps them
// between runs so that what was programmed is read back on the next run.
#ifndef REPEATER_REPEATER_MEMORY_H_
#define REPEATER_REPEATER_MEMORY_H_

#include <cstdint>
#include <vector>

#include "protocol/bus_protocol.h"

struct VirtualRepeater;

constexpr size_t kRepeaterMemorySize = kBusMemorySize;

constexpr uint8_t kFactoryVersionMajor = 2;
constexpr uint8_t kFactoryVersionMinor = 5;
constexpr uint8_t kFactoryModeCount = 4;

// A valid codeplug of four modes with its checksum, the controller version
// and the alignment values; 0xFF elsewhere.
std::vector<uint8_t> FactoryRepeaterMemory();

// The factory contents, or the memory file's when it holds exactly 65536
// bytes. A file of another size, or one that cannot be read, is named in
// the notices and never written over.
void LoadRepeaterMemory(VirtualRepeater& r);

// VIRTUAL.MEMORY is the memory of one repeater, and two programs on one file
// are two programs on one device. When the line opens, the file is taken
// under its lock (repeater/memory_lock.h) and read afresh; when it closes,
// what changed is written back through the safe file write and the lock let
// go. A second program that opens its line meanwhile finds the line refused
// (VirtualRepeater::refusal names the holder), and its line answers nothing
// until it closes, as a device held by another program would: nothing one
// program saved is rolled back by another. A write-back that fails is a
// warning, and the memory stays taken, unsaved, for the next close or the
// end of the run to try again.
//
// Each returns false on a failure it has named.
bool TakeRepeaterMemory(VirtualRepeater& r);
bool GiveBackRepeaterMemory(VirtualRepeater& r);
// The end of the run: a last write-back, then the lock let go.
bool EndRepeaterMemory(VirtualRepeater& r);

// Writes the memory to VIRTUAL.MEMORY when it changed, through the safe file
// write, taking the file first when it is not taken; false on a failure,
// which is also named, and the memory stays marked changed so that the next
// save tries again.
bool SaveRepeaterMemory(VirtualRepeater& r);

#endif  // REPEATER_REPEATER_MEMORY_H_
