// The history folder's index: one line for every record kept there (and for
// a programming that ended before it could keep one), appended as each is
// made, so that listing the history needs neither the files opened nor
// their names taken apart.
//
// The file is text, one record a line, its fields separated by tabs in this
// order: time, host, program, verb, port, device, adapter, version,
// checksum, modes, result, file. An empty field is written "-"; a tab, a line
// end, a backslash or another control character inside a field is written
// as "\t", "\n", "\\" or "\xHH", so one record is always one line. Lines that
// start with "#" are comments (the first names the fields); fields past the
// twelfth are passed over, so that a later program may add some. The host
// is empty for the computer the index lies on; it names the computer the
// repeater stood at when a record came from elsewhere.
//
// Each append reads the index, adds its line and replaces the file through
// the platform's one safe write, with the folder locked meanwhile, so that
// two programs recording at once (several repeaters programmed side by side)
// never lose a line and a power cut never leaves a half line.
#ifndef FILES_HISTORY_INDEX_H_
#define FILES_HISTORY_INDEX_H_

#include <string>
#include <string_view>
#include <vector>

#include "files/history.h"
#include "serial/serial_port.h"
#include "platform/status.h"

constexpr std::string_view kHistoryIndexName = "index.tsv";
// An index this large is taken as broken rather than long: it is neither
// read nor added to.
constexpr size_t kMaxHistoryIndexBytes = 32 * 1024 * 1024;

// What a record's result field says.
namespace history_result {
constexpr std::string_view kRead = "read";          // a complete read
constexpr std::string_view kBefore = "before";      // what was held before programming
constexpr std::string_view kProgrammed = "programmed";  // sent in full, not read back
constexpr std::string_view kVerified = "verified";  // sent in full, read back the same
constexpr std::string_view kDiffers = "differs";    // read back or verified: not the same
constexpr std::string_view kFailed = "failed";      // programming ended by a bus failure
constexpr std::string_view kInterrupted = "interrupted";  // programming stopped by Ctrl+C
}  // namespace history_result

struct HistoryEntry {
  std::string time{};     // "2024-01-31 23:59:59", the computer's local time
  std::string host{};     // empty: this computer
  std::string program{};  // "rptctl", "rptprog"
  std::string verb{};     // "read", "program", "restore", "verify"
  std::string port{};     // "COM1"
  std::string device{};   // "/dev/ttyUSB0", "virtual:pl2303"
  std::string adapter{};  // the kind of adapter the device turned out to be
  std::string version{};  // the controller version, "2.5"; empty when not read
  std::string checksum{}; // the record's stored checksum, "0528"; empty without one
  int modes = -1;       // the record's mode count; -1 without a record
  std::string result{};   // one of history_result
  std::string file{};     // the record's name in the folder; empty without one

  bool operator==(const HistoryEntry&) const = default;
};

// The entry as its line, line end included.
std::string HistoryIndexLine(const HistoryEntry& e);
// One line of the index (without its line end) as an entry. False for a
// comment, a blank line, or a line with too few fields or a bad mode count.
bool ParseHistoryIndexLine(std::string_view line, HistoryEntry& e);

// Appends e to the index of HOST.INI's history folder, making the folder
// when it is missing; with HISTORY = off nothing is asked for (kOff). The
// file layer's result is left as the caller had it.
HistoryResult AppendHistoryIndex(FileSystem& fs, const HostConfig& host, const HistoryEntry& e);

struct HistoryIndex {
  bool found = false;  // the folder has an index
  std::vector<HistoryEntry> entries;  // oldest first, as appended
  int bad_lines = 0;   // lines that are neither comments nor entries
};

// Reads the index of the history folder (a host path). A failure when it
// is there but cannot be read; a missing one is an empty index.
Status ReadHistoryIndex(const std::string& folder, HistoryIndex& out);

// An entry's fields that say where the record came from: the program, the
// verb, the port (0 COM1, 1 COM2), HOST.INI's device behind it and the kind
// of adapter that device turned out to be once the line was used.
HistoryEntry EntryForLine(BusHost& p, int port, std::string_view program, std::string_view verb);

// The entry KeepHistoryRecord appends for a record: e with the time, the
// record's checksum and mode count and its file name filled in.
HistoryEntry EntryForRecord(HistoryEntry e, const DateTime& when, const CodeplugImage& im,
                            std::string_view file_name);

#endif  // FILES_HISTORY_INDEX_H_
