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
// Writes the memory to VIRTUAL.MEMORY when it changed, through the safe file
// write; false on a failure, which is also named in the notices, and the
// memory stays marked changed so that the next save tries again.
bool SaveRepeaterMemory(VirtualRepeater& r);

#endif  // REPEATER_REPEATER_MEMORY_H_
