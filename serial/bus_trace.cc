#include "serial/bus_trace.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/exit_guard.h"
#include "platform/regular_file.h"
#include "platform/safe_file.h"

namespace {

void NameFailure(BusTrace& trace, std::vector<std::string>& notices) {
  notices.push_back("TRACE = " + trace.path + ": cannot write");
  trace.failure_unnamed = false;
}

bool Ready(BusTrace& trace, std::vector<std::string>& notices) {
  if (trace.fd >= 0) return true;
  if (trace.failure_unnamed) NameFailure(trace, notices);
  if (trace.path.empty() || trace.failed) return false;
  RegularFile opened = OpenRegularFile(trace.path, O_WRONLY | O_CREAT | O_APPEND);
  if (opened.fd < 0) {
    trace.failed = true;
    notices.push_back("TRACE = " + trace.path + ": " + opened.status.reason());
    return false;
  }
  const int fd = opened.fd;
  trace.fd = fd;
  trace.pending.assign(kTraceBufferBytes, '\0');
  trace.pending_length.store(0);
  ExitGuardAddPendingOutput(fd, trace.pending.data(), &trace.pending_length);
  return true;
}

// Writes the pending lines; false with errno set when the file took fewer.
// The guard's signals wait meanwhile, so that a signal never writes lines
// that this write has written already.
bool WritePending(BusTrace& trace) {
  size_t length = trace.pending_length.load();
  if (length == 0) return true;
  int err = 0;
  {
    ExitGuardHold held;
    const auto* bytes = reinterpret_cast<const uint8_t*>(trace.pending.data());
    if (!WriteAll(trace.fd, {bytes, length})) err = errno;
    trace.pending_length.store(0);
  }
  errno = err;
  return err == 0;
}

// Closes the file for good; the failure is named with the next event.
void GiveUp(BusTrace& trace) {
  trace.failed = true;
  trace.failure_unnamed = true;
  ExitGuardRemovePendingOutput(trace.fd);
  ::close(trace.fd);
  trace.fd = -1;
  trace.pending_length.store(0);
}

}  // namespace

BusTrace::~BusTrace() { CloseTrace(*this); }

namespace {

// Keeps one whole line for the file, writing out what waits first when it
// would not fit.
void AppendLine(BusTrace& trace, const std::string& line, std::vector<std::string>& notices) {
  assert(line.size() <= kTraceBufferBytes);
  size_t length = trace.pending_length.load();
  if (length + line.size() > kTraceBufferBytes) {
    if (!WritePending(trace)) {
      GiveUp(trace);
      NameFailure(trace, notices);
      return;
    }
    length = 0;
  }
  std::memcpy(trace.pending.data() + length, line.data(), line.size());
  // Only now does the line count: a signal writes it whole or not at all.
  trace.pending_length.store(length + line.size());
}

}  // namespace

void TraceEvent(BusTrace& trace, uint64_t time_us, std::string_view event,
                std::vector<std::string>& notices) {
  if (!Ready(trace, notices)) return;
  std::string line = std::to_string(time_us);
  line += ' ';
  line += event;
  line += '\n';
  AppendLine(trace, line, notices);
}

void TraceComment(BusTrace& trace, std::string_view text, std::vector<std::string>& notices) {
  if (!Ready(trace, notices)) return;
  std::string line = "# ";
  line += text.substr(0, kTraceBufferBytes - 3);
  line += '\n';
  AppendLine(trace, line, notices);
}

void TraceByte(BusTrace& trace, uint64_t time_us, std::string_view what, uint8_t byte,
               std::vector<std::string>& notices) {
  TraceBytes(trace, time_us, what, std::span<const uint8_t>(&byte, 1), notices);
}

void TraceBytes(BusTrace& trace, uint64_t time_us, std::string_view what,
                std::span<const uint8_t> bytes, std::vector<std::string>& notices) {
  if (trace.path.empty() || (trace.failed && !trace.failure_unnamed)) return;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string event(what);
  for (uint8_t byte : bytes) {
    event += ' ';
    event += kHex[byte >> 4];
    event += kHex[byte & 0x0F];
  }
  TraceEvent(trace, time_us, event, notices);
}

void FlushTrace(BusTrace& trace) {
  if (trace.fd < 0) return;
  if (!WritePending(trace)) GiveUp(trace);
}

void CloseTrace(BusTrace& trace) {
  if (trace.fd < 0) return;
  WritePending(trace);
  ExitGuardRemovePendingOutput(trace.fd);
  ::close(trace.fd);
  trace.fd = -1;
}
