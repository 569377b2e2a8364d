// The virtual repeater's settings and its HOST.INI keys, VIRTUAL.*: the
// host's reader keeps their lines (HostConfig::other_settings) and asks
// CheckVirtualSetting of each as the file is read, so that a bad value is
// named in its line's place among the file's notices; the repeater takes
// the settings from those lines when its line is first opened.
#ifndef REPEATER_VIRTUAL_SETTINGS_H_
#define REPEATER_VIRTUAL_SETTINGS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_config.h"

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

// The longest reply delay VIRTUAL.REPLY_DELAY_MS may give.
constexpr int kMaxReplyDelayMs = 10000;

// One HOST.INI line into v: nullopt when its key is no VIRTUAL.* key of the
// repeater's; else the notice a bad value earns, without the "HOST.INI line
// N: " before it, and v unchanged; empty when the value was taken.
std::optional<std::string> ReadVirtualSetting(VirtualSettings& v, const HostIniSetting& setting);
// The same without keeping the value: the host's reader asks it
// (HostKeyReader) while HOST.INI is read.
std::optional<std::string> CheckVirtualSetting(const HostIniSetting& setting);

// Every VIRTUAL.* line of HOST.INI over v, in the file's order; a bad value
// leaves what v held, as the file's notices said.
void TakeVirtualSettings(VirtualSettings& v, const std::vector<HostIniSetting>& lines);
// The settings HOST.INI gives: the defaults with its VIRTUAL.* lines over them.
VirtualSettings HostIniVirtualSettings(const HostConfig& host);

// What stands behind a line whose HOST.INI entry names the virtual
// repeater ("virtual#2"), with the settings the file gives, for rptctl's
// info: "the virtual repeater unit 2, powered off, memory in rep-2.mem".
std::string DescribeVirtualLine(const HostConfig& host, const std::string& line);

#endif  // REPEATER_VIRTUAL_SETTINGS_H_
