/*
 * Appends trace lines to a file that is opened only when the first line is due. The writers pass
 * through Ready and share the record's path, file and failed flag; a failure sets the flag, leaves
 * one notice and ends the trace. Lines sit in the stdio buffer until it fills or FlushTrace or
 * CloseTrace empties it.
 */
#include "platform/bus_trace.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

bool Ready(BusTrace& trace, std::vector<std::string>& notices) {
  if (trace.file != nullptr) return true;
  if (trace.path.empty() || trace.failed) return false;
  trace.file = std::fopen(trace.path.c_str(), "ae");
  if (trace.file == nullptr) {
    trace.failed = true;
    notices.push_back("TRACE = " + trace.path + ": " + std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

void TraceEvent(BusTrace& trace, uint64_t time_us, std::string_view event,
                std::vector<std::string>& notices) {
  if (!Ready(trace, notices)) return;
  std::string line = std::to_string(time_us);
  line += ' ';
  line += event;
  line += '\n';
  if (std::fputs(line.c_str(), trace.file) < 0) {
    trace.failed = true;
    notices.push_back("TRACE = " + trace.path + ": cannot write");
    // Ready looks at the file before the failed flag, so the file must be closed here for the flag
    // to stop later lines.
    CloseTrace(trace);
  }
}

void TraceComment(BusTrace& trace, std::string_view text, std::vector<std::string>& notices) {
  if (!Ready(trace, notices)) return;
  std::string line = "# ";
  line += text;
  line += '\n';
  if (std::fputs(line.c_str(), trace.file) < 0) {
    trace.failed = true;
    notices.push_back("TRACE = " + trace.path + ": cannot write");
    CloseTrace(trace);
  }
}

void TraceByte(BusTrace& trace, uint64_t time_us, std::string_view what, uint8_t byte,
               std::vector<std::string>& notices) {
  if (trace.path.empty() || trace.failed) return;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string event(what);
  event += ' ';
  // High digit first, with a leading zero kept: 0x0A gives "0A".
  event += kHex[byte >> 4];
  event += kHex[byte & 0x0F];
  TraceEvent(trace, time_us, event, notices);
}

void FlushTrace(BusTrace& trace) {
  if (trace.file != nullptr) std::fflush(trace.file);
}

void CloseTrace(BusTrace& trace) {
  if (trace.file != nullptr) std::fclose(trace.file);
  trace.file = nullptr;
}
