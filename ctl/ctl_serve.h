// rptctl --serve PROTOCOL [-C FOLDER] -- WORDS...: the far side of a remote
// run, started beside the repeater by the near rptctl through the remote
// shell (ctl/remote_command.h). It runs the verb of WORDS as a run started
// here would run it, on this computer's line, HOST.INI and history, with
// these differences, all carried by the framed connection on its standard
// input and output (ctl/remote_frames.h):
//
// - its standard output, error and input are the near side's, and so is
//   whether they are terminals;
// - a file the command line names is the near side's: it is read from the
//   connection into memory and written back over it, never kept here;
// - each history record it keeps here is also sent over, and the command
//   that would put a before-copy back is the near side's to print;
// - Ctrl+C at the near side stops it as Ctrl+C here would, and so does the
//   connection ending (the remote shell gone): the transfer stops after the
//   block it is moving, and the before-copy stays in this history.
//
// Whatever thread of the run writes, reads or keeps something, the link
// serializes it: one frame at a time out, one question at a time waiting
// for its answer, read by a thread of its own that also hears Ctrl+C.
#ifndef CTL_CTL_SERVE_H_
#define CTL_CTL_SERVE_H_

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "ctl/ctl.h"
#include "ctl/remote_frames.h"
#include "files/archive_record.h"
#include "files/history.h"
#include "files/history_index.h"

// kSetup's flags: the near side's streams.
constexpr uint8_t kSetupInputTerminal = 0x01;
constexpr uint8_t kSetupErrorTerminal = 0x02;
constexpr uint8_t kSetupOutputClosed = 0x04;

// A kRecord's kind byte for an index line without a file (a programming
// that did not go through).
constexpr uint8_t kRecordLineOnly = 0xFF;

// The kind byte of a history record on the connection, and back; false for
// a byte that is none.
uint8_t RecordKindByte(HistoryKind kind);
bool RecordKindOf(uint8_t byte, HistoryKind& kind);

struct ServeLink {
  int in_fd = -1;
  int out_fd = -1;
  int wake[2] = {-1, -1};          // wakes the reader to end it
  std::vector<std::string> words;  // the command line, whose files are the near side's
  std::string host;  // this computer, as the near side names it
  volatile std::sig_atomic_t* interrupted = nullptr;
  volatile std::sig_atomic_t own_interrupted = 0;  // when the run has no flag of its own

  std::mutex write_mutex;  // one frame at a time
  std::mutex ask_mutex;    // one question at a time
  std::mutex state_mutex;  // what the reader hands over, below
  std::condition_variable changed;
  std::atomic<bool> closed{false};  // the connection is gone, or made no sense
  std::optional<Frame> setup;
  std::optional<Frame> reply;
  // The near side's warning about each archive it wrote, by name.
  std::vector<std::pair<std::string, std::string>> listing_warnings;
  // Each bus trace the command line names, by name, and the file in memory
  // that holds it until the run ends.
  std::vector<std::pair<std::string, int>> traces;
  std::thread reader;
};

// " on HOST" while ctl is served to a far rptctl, for a path of this
// computer that a message names; empty otherwise.
std::string ServedWhere(const Ctl& ctl);

// Whether argv asks for the far side of a remote run.
bool IsServeCall(int argc, const char* const* argv);

// How the served command itself runs: RunCtl (ctl/ctl_run.h), which is
// where a serve call comes from.
using CtlRunner = int (*)(Ctl& ctl, int argc, const char* const* argv);

// Serves one run on ctl (set up by main as for any run) over the standard
// input and output, the command running by run, and returns its exit
// status, which it has also sent.
int ServeCtl(Ctl& ctl, int argc, const char* const* argv, CtlRunner run);

// For the files of a run with a link (ctl/ctl_files.h). Whether the name is
// one of the near side's: one the command line names.
bool ServeNamesFile(const ServeLink& link, std::string_view name);
// The near side's file, read whole; false with why set (the near side's
// reason, or the connection gone).
bool ServeReadFile(ServeLink& link, std::string_view name, std::string& out, std::string& why);
// Whether the near side can write the output; false with why set.
bool ServeOutputWritable(ServeLink& link, std::string_view name, std::string& why);
// Has the near side write the output safely; false with why set.
bool ServeWriteOutput(ServeLink& link, std::string_view name, std::span<const uint8_t> data,
                      std::string& why);
// The near side's warning that rptprog there will not list the archive
// just written under name; empty when it will.
std::string ServeListingWarning(ServeLink& link, std::string_view name);

// The file a line of this run traces into, for the trace file name names:
// one the command line names (--trace) is the near side's, kept in memory
// here and appended there when the run ends; any other (HOST.INI's TRACE)
// is this computer's.
std::string ServeTraceFile(ServeLink& link, const std::string& name);

// Sends a history record just kept here (or not: far_path empty) to be kept
// at the near side too: its kind (none for an index line alone), the index
// entry it got here, and the archive's bytes.
void ServeRecord(ServeLink& link, std::optional<HistoryKind> kind, const std::string& far_path,
                 const HistoryEntry& entry, const ArchiveBytes* bytes);
// Asks the near side to print the command that puts the before-copy at
// far_path back into the repeater.
void ServePutBack(ServeLink& link, const std::string& far_path);

#endif  // CTL_CTL_SERVE_H_
