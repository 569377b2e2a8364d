// HOST.INI: how this computer stands in for the PC's COM ports and drives.
// A plain text file beside "INSTALL.DTA", one KEY = VALUE a line, read once
// at start-up by both programs; a missing file means every default.
#ifndef PLATFORM_HOST_CONFIG_H_
#define PLATFORM_HOST_CONFIG_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A HOST.INI line whose key the host's own reader does not know, kept as it
// stood for the part of a program that does: the virtual repeater's
// VIRTUAL.* keys (repeater/virtual_settings.h).
struct HostIniSetting {
  std::string key;    // upper case
  std::string value;  // as written, blanks at its ends trimmed
  int line = 0;       // 1 for the file's first line
};

// What a part above the host says of a line of its own keys while the file
// is read: nullopt when the key is none of its own; else the notice the
// value earns ("VIRTUAL.NOISE not 0 to 1, ignored"), empty when it is good.
using HostKeyReader = std::optional<std::string> (*)(const HostIniSetting& setting);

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
  // The lines with a value whose key this reader does not know, in the
  // file's order, for the part of the program that knows them.
  std::vector<HostIniSetting> other_settings;
  // What was wrong with the file, one line each, for the notice line.
  std::vector<std::string> notices;
};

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
// A key the reader does not know is kept in cfg.other_settings and put to
// other_keys, so that a part above the host names a bad value of its own
// keys in its place among the notices; a key neither knows is named once.
void LoadHostConfig(HostConfig& cfg, const std::string& path,
                    HostKeyReader other_keys = nullptr);
// The parsing of LoadHostConfig, on the file's text; relative drive
// directories are checked against base_dir (empty: the current directory).
void ParseHostConfig(HostConfig& cfg, std::string_view text, const std::string& base_dir,
                     HostKeyReader other_keys = nullptr);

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
