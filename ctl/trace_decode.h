// A bus trace (serial/bus_trace.h) read back as the frames the driver
// sent: each frame's bytes, what became of every attempt at it, and how long
// it took against what the protocol needs at the least. For a technician
// asking why a transfer was slow or failed, and for comparing a real line
// with the virtual one.
//
// An attempt is seen from the PC's side of the line: the claim (DTR 1), the
// bytes sent and their echoes, then the reply or the release after a write.
// An echo that differs, a reply that breaks off or has a wrong check or
// code, a busy line seen right after a write's release: each ends an
// attempt, and the next attempt at the same bytes belongs to the same frame.
// A frame goes out byte by byte, each on its predecessor's echo (paced), or
// in one write ("TX 01 01 03 08 08", whole); either way its echoes follow.
// A paced byte that went out late is marked "LATE", and "RESEND" before a
// claim says the frame goes again for that reason: that attempt belongs to
// the same frame. A line that begins with "#" (each run's header) is no
// event; the header's last words name the form of the run's frames.
#ifndef CTL_TRACE_DECODE_H_
#define CTL_TRACE_DECODE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TraceEventKind : uint8_t { kOpen, kClose, kDtr, kRi, kTx, kRx, kLate, kResend };

// The most bytes one TX line may carry: a frame.
constexpr size_t kMaxTraceBurst = 5;

struct BusTraceEvent {
  uint64_t time_us = 0;
  TraceEventKind kind = TraceEventKind::kOpen;
  uint8_t value = 0;    // the (first) byte of TX and RX, the level of DTR and RI
  std::vector<uint8_t> bytes;  // TX: every byte of the line
  uint32_t baud = 0;    // OPEN
  std::string framing;  // OPEN: "8N1"
  uint64_t late_us = 0;  // LATE
};

// One line of a trace; false when it is not one.
bool ParseTraceLine(std::string_view line, BusTraceEvent& out);

struct TraceFrame {
  uint64_t start_us = 0;       // the first claim of the line, from the line's OPEN
  uint64_t end_us = 0;         // the last attempt's release or last reply byte
  std::vector<uint8_t> bytes;  // as sent in full, check byte included
  int attempts = 0;
  std::vector<int16_t> failures;  // the BusResult of each failed attempt
  int16_t result = 0;             // of the last attempt
  std::optional<uint8_t> reply_data;
  uint64_t minimum_us = 0;  // one clean attempt at the line's speed
  int resends = 0;          // attempts made again because a byte went out late
  bool late = false;        // a byte of it went out late
  int line = 0;             // the trace file's line where the frame's first attempt began

  bool Reads() const { return bytes.size() > 3 && (bytes[3] & 0x80) != 0; }
};

// From one OPEN to its CLOSE (or the end of the trace).
struct TraceSession {
  std::string settings;  // "9600 8N1"
  std::string frames_form;  // "whole" or "paced", from the header or the TX lines
  uint32_t character_us = 0;
  bool closed = false;
  std::vector<TraceFrame> frames;
};

struct DecodedTrace {
  std::vector<TraceSession> sessions;
  // The number of the last line when it was cut short (no newline, and not
  // a whole event) and so left out; 0 when the trace ends cleanly.
  int cut_line = 0;
};

struct TraceDecodeProblem {
  int line = 0;
  std::string message;
};

// False, with the first bad line named, when text is not a bus trace. A cut
// last line is no fault: the lines before it are decoded and cut_line set.
bool DecodeBusTrace(std::string_view text, DecodedTrace& out, TraceDecodeProblem& problem);

#endif  // CTL_TRACE_DECODE_H_
