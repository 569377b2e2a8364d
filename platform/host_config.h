// HOST.INI: how this computer stands in for the PC's COM ports and drives.
// A plain text file beside "INSTALL.DTA", one KEY = VALUE a line, read once
// at start-up by both programs; a missing file means every default.
#ifndef PLATFORM_HOST_CONFIG_H_
#define PLATFORM_HOST_CONFIG_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class VirtualBusy { kFree, kStuck, kAfterWrite };

// The virtual repeater's settings, keys VIRTUAL.*.
struct VirtualSettings {
  std::string memory_file;  // empty: factory contents each run
  double noise = 0;         // chance that a byte on the bus is corrupted
  double drop = 0;          // chance that a byte of a reply is lost
  double bad_check = 0;     // chance that a reply carries a wrong check byte
  int reply_delay_ms = 1;
  bool power = true;
  VirtualBusy busy = VirtualBusy::kFree;
  uint32_t seed = 1;
};

struct HostConfig {
  // COM1 and COM2: a serial device path, or "virtual".
  std::array<std::string, 2> com = {"/dev/ttyS0", "/dev/ttyS1"};
  // Host directory of each drive letter A to Z; empty: the current directory.
  std::array<std::string, 26> drives;
  std::string trace_file;  // empty: no bus trace
  VirtualSettings virtual_repeater;
  // What was wrong with the file, one line each, for the notice line.
  std::vector<std::string> notices;
};

#endif  // PLATFORM_HOST_CONFIG_H_
