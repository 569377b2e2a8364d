/*
 * Turns a decoded trace into text for the terminal, along two separate paths. FormatTraceFrames
 * goes through the sessions and prints one row for each frame, with notes under it where needed.
 * TraceStatsOf sums up all frames in one pass and keeps a copy of the slowest, and
 * FormatTraceStats prints those sums without going back to the trace. Times stay in whole
 * microseconds until they are printed. A frame's bytes are read by position: two of address, then
 * data, opcode and check.
 */
#include "ctl/trace_report.h"

#include <array>
#include <cstdio>
#include <map>

#include "bus/bus_driver.h"
#include "ctl/bus_result_names.h"

namespace {

constexpr size_t kFrameBytes = 5;

struct OpcodeName {
  uint8_t opcode;
  std::string_view name;
};
// The opcode is the frame's fourth byte; 0x87 is 0x07 with the 0x80 bit that TraceFrame::Reads
// tests. A name may have at most seven letters, or it would touch the next column.
constexpr std::array<OpcodeName, 4> kOpcodeNames = {{
    {0x07, "write"},
    {0x87, "read"},
    {0x08, "control"},
    {0x5A, "align"},
}};

// A frame that broke off before its opcode gives "?", one with an opcode not in the table "frame".
// The views point at string literals, so they stay valid.
std::string_view KindOf(const TraceFrame& f) {
  if (f.bytes.size() < 4) return "?";
  for (const OpcodeName& o : kOpcodeNames) {
    if (o.opcode == f.bytes[3]) return o.name;
  }
  return "frame";
}

// The format must take exactly one double. A result longer than 63 characters is cut to fit buf.
std::string Printf(const char* fmt, double a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a);
  return buf;
}

// 1731 us is printed as 1.73 ms here, and as 0.001731 s below, where six decimals keep every
// microsecond.
std::string Ms(uint64_t us) { return Printf("%.2f", static_cast<double>(us) / 1000.0); }
std::string Seconds(uint64_t us) { return Printf("%.6f", static_cast<double>(us) / 1e6); }

// Text wider than its column is left whole, not cut, and pushes the rest of the row to the right.
std::string Pad(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}
std::string PadLeft(std::string s, size_t width) {
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string Hex(uint8_t b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[b >> 4], kHex[b & 0x0F]};
}

// The map groups equal codes and orders them by number, not by when they happened: three failures
// with the codes 4, 2, 4 come out as the name of 2, then the name of 4 with x2.
std::string FailureList(const std::vector<int16_t>& failures) {
  std::map<int16_t, int> counts;
  for (int16_t f : failures) ++counts[f];
  std::string out;
  for (const auto& [code, n] : counts) {
    if (!out.empty()) out += ", ";
    out += std::string(BusResultName(code));
    if (n > 1) out += " x" + std::to_string(n);
  }
  return out;
}

// The columns of the frame table, so that its heading and its rows agree
// and a row fits 80 columns; the frame's first two bytes are its address.
constexpr size_t kTimeWidth = 10;
// With the time's 10, one blank and 16 for the bytes, the widths add up to exactly 80: 10 + 1 + 16
// + 8 + 6 + 17 + 5 + 9 + 8. A column can grow only if another shrinks.
constexpr size_t kKindWidth = 8;
constexpr size_t kDataWidth = 6;
constexpr size_t kResultWidth = 17;
constexpr size_t kTriesWidth = 5;
constexpr size_t kFrameMsWidth = 9;
constexpr size_t kMinMsWidth = 8;

std::string FrameHeading() {
  // Five bytes of two digits with four blanks between them take 14 columns, and the row adds two
  // blanks: 16, or 3 * 5 + 1.
  return PadLeft("time", kTimeWidth) + " " + Pad("frame", 3 * kFrameBytes + 1) +
         Pad("kind", kKindWidth) + Pad("data", kDataWidth) + Pad("result", kResultWidth) +
         PadLeft("tries", kTriesWidth) + PadLeft("time ms", kFrameMsWidth) +
         PadLeft("min ms", kMinMsWidth);
}

std::string FrameLine(const TraceFrame& f) {
  std::string bytes;
  for (size_t i = 0; i < kFrameBytes; ++i) {
    if (i > 0) bytes += ' ';
    // Bytes never sent show as dots, so a frame that stopped after its first byte reads "01 .. ..
    // .. .." and the columns still line up.
    bytes += i < f.bytes.size() ? Hex(f.bytes[i]) : "..";
  }
  std::string data;
  // For a read the data of interest is the reply, or "--" when none came; for other frames it is
  // the third byte sent.
  if (f.Reads()) {
    data = f.reply_data ? Hex(*f.reply_data) : "--";
  } else if (f.bytes.size() >= 3) {
    data = Hex(f.bytes[2]);
  }
  std::string line = PadLeft(Seconds(f.start_us), kTimeWidth) + " " + bytes + "  " +
                     Pad(std::string(KindOf(f)), kKindWidth) + Pad(data, kDataWidth) +
                     Pad(std::string(BusResultName(f.result)), kResultWidth) +
                     PadLeft(std::to_string(f.attempts), kTriesWidth) +
                     PadLeft(Ms(f.end_us - f.start_us), kFrameMsWidth) +
                     PadLeft(Ms(f.minimum_us), kMinMsWidth);
  // Said under the frame, so that the row keeps its width.
  const std::string under = "\n" + std::string(kTimeWidth + 1, ' ');
  // Lists every failed attempt, the final one of a failed frame included, unlike retries_by_cause
  // in the figures.
  if (!f.failures.empty()) line += under + "retried: " + FailureList(f.failures);
  if (f.resends > 0) {
    line += under + "resent: a late byte";
    if (f.resends > 1) line += " x" + std::to_string(f.resends);
  } else if (f.late) {
    line += under + "a byte went out late";
  }
  return line;
}

}  // namespace

std::string FormatTraceFrames(const DecodedTrace& t) {
  std::string out;
  for (const TraceSession& s : t.sessions) {
    out += "line opened at " + s.settings + ", frames " + s.frames_form + "\n";
    out += FrameHeading() + "\n";
    for (const TraceFrame& f : s.frames) out += FrameLine(f) + "\n";
    out += s.closed ? "line closed\n" : "line not closed: the trace ends here\n";
  }
  return out;
}

TraceStats TraceStatsOf(const DecodedTrace& t) {
  TraceStats s;
  std::map<int16_t, int> causes;
  for (const TraceSession& session : t.sessions) {
    for (const TraceFrame& f : session.frames) {
      ++s.frames;
      // Any opcode with the 0x80 bit counts as a read, while a write must be exactly 0x07. The
      // rest, frames too short to have an opcode among them, are others.
      if (f.Reads()) {
        ++s.reads;
      } else if (f.bytes.size() > 3 && f.bytes[3] == 0x07) {
        ++s.writes;
      } else {
        ++s.others;
      }
      s.attempts += f.attempts;
      if (f.result != kBusOk) ++s.failed_frames;
      if (f.late) ++s.late_frames;
      if (f.resends > 0) ++s.resent_frames;
      s.resends += f.resends;
      for (size_t i = 0; i < f.failures.size(); ++i) {
        const int16_t c = f.failures[i];
        // Counted before the skip below, so a frame that failed with five bad checks adds five
        // check errors but only four retries.
        if (c == kBusReplyCheck) ++s.check_errors;
        // A failed frame's last failure is its outcome, not a retry.
        if (f.result != kBusOk && i + 1 == f.failures.size()) continue;
        ++causes[c];
      }
      // Unsigned, so it relies on a frame's end not lying before its start.
      const uint64_t time = f.end_us - f.start_us;
      s.frame_time_us += time;
      s.minimum_time_us += f.minimum_us;
      // Only a longer frame replaces the one kept, so among equals the earliest stays. It is
      // copied, and the figures do not depend on the trace afterwards.
      if (!s.slowest || time > s.slowest->end_us - s.slowest->start_us) s.slowest = f;
    }
  }
  // The map is sorted by code, which gives the order the header promises.
  s.retries_by_cause.assign(causes.begin(), causes.end());
  return s;
}

std::string FormatTraceStats(const TraceStats& s) {
  int retries = 0;
  // Resends are no part of this sum; TraceStats keeps them apart.
  for (const auto& [code, n] : s.retries_by_cause) retries += n;
  std::string out;
  out += "frames          " + std::to_string(s.frames) + " (" + std::to_string(s.writes) +
         " writes, " + std::to_string(s.reads) + " reads, " + std::to_string(s.others) +
         " other)\n";
  out += "attempts        " + std::to_string(s.attempts) + "\n";
  out += "retries         " + std::to_string(retries);
  for (size_t i = 0; i < s.retries_by_cause.size(); ++i) {
    out += i == 0 ? ": " : ", ";
    out += std::string(BusResultName(s.retries_by_cause[i].first)) + " " +
           std::to_string(s.retries_by_cause[i].second);
  }
  out += "\n";
  out += "check errors    " + std::to_string(s.check_errors) + "\n";
  out += "failed frames   " + std::to_string(s.failed_frames) + "\n";
  out += "resent frames   " + std::to_string(s.resent_frames);
  if (s.late_frames > 0) {
    out += " (of " + std::to_string(s.late_frames) + " with a byte that went out late)";
  }
  out += "\n";
  // Empty when the trace has no frames.
  if (s.slowest) {
    const TraceFrame& f = *s.slowest;
    out += "slowest frame   " + std::string(KindOf(f));
    if (f.bytes.size() >= 2) out += " " + Hex(f.bytes[0]) + Hex(f.bytes[1]);
    out += " at " + Seconds(f.start_us) + " s, trace line " + std::to_string(f.line) + ":\n";
    out += "                " + Ms(f.end_us - f.start_us) + " ms against a minimum of " +
           Ms(f.minimum_us) + " ms, " + std::to_string(f.attempts) +
           (f.attempts == 1 ? " attempt" : " attempts") + ", " +
           std::string(BusResultName(f.result)) + "\n";
  }
  // Keeps an empty trace from dividing by zero. 15 ms against a minimum of 10 ms prints as 150.0%.
  if (s.minimum_time_us > 0) {
    out += "frame time      " + Ms(s.frame_time_us) + " ms against a minimum of " +
           Ms(s.minimum_time_us) + " ms (" +
           Printf("%.1f", 100.0 * static_cast<double>(s.frame_time_us) /
                              static_cast<double>(s.minimum_time_us)) +
           "%)\n";
  }
  return out;
}
