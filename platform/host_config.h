// HOST.INI: how this computer stands in for the PC's COM ports and drives.
// A plain text file beside "INSTALL.DTA", one KEY = VALUE a line, read once
// at start-up by both programs; a missing file means every default.
#ifndef PLATFORM_HOST_CONFIG_H_
#define PLATFORM_HOST_CONFIG_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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

constexpr std::string_view kDefaultHistoryDir = "history";

// KEYS: how function keys may also be typed. kEscDigit: Esc and then a
// digit within a second stand for F1 to F10 (console/esc_digit.h).
enum class HostKeys : uint8_t { kOff, kEscDigit };
// How a frame's bytes go to the line (FRAMES). Whole: all five in one write
// once the bus is claimed, so no delay of the program can come between
// them. Paced: each byte after its predecessor's echo, as on the 8250.
// By line: whole on a device and behind an adapter model, paced on plain
// "virtual", whose bus runs on the program's own clock.
enum class FrameForm { kByLine, kWhole, kPaced };

// LATENCY: whether an open line holds real-time priority and the CPUs'
// wake-up latency at 0 where the host lets the program (serial/realtime.h).
enum class LatencyHold { kHold, kOff };

struct HostConfig {
  // COM1 and COM2: a serial device path, or "virtual".
  std::array<std::string, 2> com = {"/dev/ttyS0", "/dev/ttyS1"};
  // Host directory of each drive letter A to Z; empty: the current directory.
  std::array<std::string, 26> drives;
  std::string trace_file;  // empty: no bus trace
  // The host folder that keeps every read and programmed codeplug and the
  // alignment log; a relative one lies beside INSTALL.DTA. Empty: HISTORY =
  // off, nothing is kept.
  std::string history_dir = std::string(kDefaultHistoryDir);
  // Read every block back after programming and compare.
  bool verify = false;
  // rptprog reads what the repeater holds into the history before it
  // programs a codeplug that it did not read from the repeater in this run.
  bool backup = false;
  HostKeys keys = HostKeys::kOff;
  FrameForm frames = FrameForm::kByLine;
  LatencyHold latency = LatencyHold::kHold;
  VirtualSettings virtual_repeater;
  // What was wrong with the file, one line each, for the notice line.
  std::vector<std::string> notices;
};

// Limits of the values HOST.INI may give.
constexpr int kMaxReplyDelayMs = 10000;
// A longer file is read only this far; a longer line is refused.
constexpr size_t kMaxHostIniBytes = 65536;
constexpr size_t kMaxHostIniLine = 1024;

// Reads the file at path over what cfg holds. A missing file changes
// nothing. Keys are case-insensitive; "#" at the start of a line or after a
// blank starts a comment. Unknown keys, bad lines and values out of range are
// ignored, each with one line in cfg.notices ("HOST.INI line 3: ..."). A
// drive directory that does not exist is kept, with a notice, so that files
// meant for that drive fail visibly instead of landing elsewhere; relative
// drive directories are checked against the directory of path.
// The file is opened without blocking and read only when it is a regular
// file; one that is not is named in a notice and changes nothing.
void LoadHostConfig(HostConfig& cfg, const std::string& path);
// The parsing of LoadHostConfig, on the file's text; relative drive
// directories are checked against base_dir (empty: the current directory).
void ParseHostConfig(HostConfig& cfg, std::string_view text, const std::string& base_dir);

// Drive index 0 (A) to 25 (Z) of a DOS path that starts with a drive letter
// and a colon, or -1.
int DriveOfPath(std::string_view dos_path);

// The host path of a DOS path. "C:\DATA\X.UDT" is drive C's directory plus
// DATA/X.UDT: "\" becomes "/", and "." and ".." are resolved within the drive,
// never above its directory, as on DOS. "\X.UDT", the root of the current
// drive, is X.UDT in current_dir. Any other path without a drive letter is a
// host path, with "\" taken as "/" too (the programs join their names with
// "\"). Relative results lie in current_dir (empty: the process's own).
std::string HostPathOf(const HostConfig& cfg, std::string_view dos_path,
                       std::string_view current_dir);

#endif  // PLATFORM_HOST_CONFIG_H_
