/*
 * Turns the text of a bus trace back into sessions and the frames sent in them, with each frame's
 * outcome and number of attempts. DecodeBusTrace walks the lines, ParseTraceLine makes an event of
 * each, and a SessionBuilder gathers the events of one session into attempts. FinishAttempt judges
 * an attempt and either adds it to the last frame or starts a new one. Events must come in trace
 * order, since an echo is told from a reply only by its position after the bytes sent. The
 * caller's result is replaced only once the whole text has been decoded.
 */
#include "ctl/trace_decode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "bus/bus_driver.h"
#include "bus/frame_request.h"
#include "protocol/bus_protocol.h"
#include "protocol/crc8.h"

namespace {

// Requests and replies are judged by this one length. Index 3 of a request tells whether a reply
// is due, and index 2 of a reply is the data kept for a read.
constexpr size_t kFrameBytes = 5;
// A busy line seen this soon after a write's release is the repeater
// holding it: the driver looks one unit after releasing.
constexpr uint64_t kAfterWriteLookUs = 2 * kWaitUnitUs + 10;

struct EventName {
  std::string_view word;
  TraceEventKind kind;
};
constexpr std::array<EventName, 8> kEventNames = {{
    {"OPEN", TraceEventKind::kOpen},
    {"CLOSE", TraceEventKind::kClose},
    {"DTR", TraceEventKind::kDtr},
    {"RI", TraceEventKind::kRi},
    {"TX", TraceEventKind::kTx},
    {"RX", TraceEventKind::kRx},
    {"LATE", TraceEventKind::kLate},
    {"RESEND", TraceEventKind::kResend},
}};


// The whole word must be the number: "12x", an empty word and a value beyond 64 bits are all
// refused.
bool ParseNumber(std::string_view s, uint64_t& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool ParseHexByte(std::string_view s, uint8_t& out) {
  if (s.size() != 2) return false;
  unsigned v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + 2, v, 16);
  if (ec != std::errc() || end != s.data() + 2) return false;
  out = static_cast<uint8_t>(v);
  return true;
}

// Runs of blanks give no empty words, and a tab does not separate. The words are views into the
// line, so they must not outlive its text.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Start, data, parity and stop bits of "8N1", "7E2", "5N1.5", in tenths.
uint32_t CharacterTimeOf(uint32_t baud, std::string_view framing) {
  if (baud == 0 || framing.size() < 3) return 0;
  // For 8N1 this is 10 + 80 + 10 = 100 tenths of a bit time, which at 9600 baud rounds to 1042
  // microseconds. The first character must be a digit, which ParseTraceLine ensures.
  uint32_t tenths = 10 + 10 * static_cast<uint32_t>(framing[0] - '0');
  if (framing[1] != 'N') tenths += 10;
  std::string_view stop = framing.substr(2);
  tenths += stop == "1" ? 10 : stop == "2" ? 20 : 15;
  return static_cast<uint32_t>((uint64_t{tenths} * 100000 + baud / 2) / baud);
}

// The frame being sent and what came back, for one attempt.
struct Attempt {
  int line = 0;  // of the claim, or of the first byte when there was none
  uint64_t start_us = 0;
  uint64_t end_us = 0;
  std::vector<uint8_t> sent;
  size_t echoes = 0;
  bool mismatch = false;
  std::vector<uint8_t> reply;
  std::optional<uint64_t> released_us;  // DTR 0 after the frame was out
  bool busy_after_release = false;
  bool ri_seen_after_release = false;
  bool late = false;

  // Tells whether the next TX belongs to another attempt. With frames sent byte by byte, two bytes
  // sent and two echoed means the frame goes on; two sent and one echoed means it was given up
  // there.
  bool SendingDone() const {
    return mismatch || echoes < sent.size() || sent.size() >= kFrameBytes;
  }
};

// The order matters: trouble with the echo is reported before the reply is looked at, and the
// tests up front guarantee that index 3 of the sent bytes exists.
int16_t ResultOf(const Attempt& a) {
  if (a.mismatch) return kBusEchoMismatch;
  if (a.echoes < a.sent.size() || a.sent.size() < kFrameBytes) return kBusNoEcho;
  if ((a.sent[3] & kOpcodeReplyBit) != 0) {
    if (a.reply.empty()) return kBusNoReply;
    if (a.reply.size() < kFrameBytes) return kBusReplyIncomplete;
    // The check runs over all five bytes, the reply's own check byte included, so an intact reply
    // comes out as zero.
    if (FrameCheck(std::span<const uint8_t>(a.reply.data(), kFrameBytes)) != 0)
      return kBusReplyCheck;
    if (a.sent[3] == kReadOpcode && a.reply[3] != kReadReplyCode) return kBusReplyCode;
    return kBusOk;
  }
  // No reply is due for this kind of frame, so even one byte beyond the echoes makes it a failure.
  if (!a.reply.empty()) return kBusReplyIncomplete;
  if (a.busy_after_release) return kBusBusyAfterWrite;
  return kBusOk;
}

// Whether an attempt sent the same frame as the one a frame holds so far.
bool SameFrame(const TraceFrame& f, const Attempt& a) {
  // At most the first four bytes are compared, and fewer when either side was cut short: an
  // attempt that stopped after two bytes still matches if those two agree.
  size_t n = std::min<size_t>({f.bytes.size(), a.sent.size(), 4});
  return n > 0 &&
         std::equal(a.sent.begin(), a.sent.begin() + static_cast<ptrdiff_t>(n), f.bytes.begin());
}

struct SessionBuilder {
  TraceSession session;
  std::optional<Attempt> attempt;
  uint64_t last_claim_us = 0;
  int last_claim_line = 0;
  bool claim_pending = false;
  int attempt_counter = 0;  // the driver's count for the current frame
  bool resend_pending = false;  // the next attempt goes again at the last frame
  bool whole_seen = false;      // a TX line carried more than one byte

  // Does nothing when no attempt is open, so a TX, a RESEND and the end of a session can all call
  // it freely.
  void FinishAttempt() {
    if (!attempt) return;
    Attempt a = std::move(*attempt);
    attempt.reset();
    const int16_t result = ResultOf(a);
    // A frame is over once it went through, ran out of attempts, or drew no
    // echo at all (the driver gives up at once then).
    const bool resent = std::exchange(resend_pending, false);
    // A RESEND lifts only the rule that a frame which went through is over. Different bytes, a
    // missing echo or a used-up count still start a new frame.
    bool new_frame = session.frames.empty() || !SameFrame(session.frames.back(), a) ||
                     (session.frames.back().result == kBusOk && !resent) ||
                     session.frames.back().result == kBusNoEcho ||
                     attempt_counter >= kAttemptLimit - 1;
    if (new_frame) {
      session.frames.emplace_back();
      session.frames.back().start_us = a.start_us;
      session.frames.back().line = a.line;
      attempt_counter = 0;
    }
    TraceFrame& f = session.frames.back();
    // An incomplete reply or a failed check uses up two of the driver's attempts, while the
    // frame's own count below rises by one. Two such failures therefore show as 2 attempts but
    // count as 4 here.
    attempt_counter += result == kBusReplyIncomplete || result == kBusReplyCheck ? 2 : 1;
    ++f.attempts;
    if (resent && !new_frame) ++f.resends;
    f.late = f.late || a.late;
    // A later attempt that was cut short must not replace the fuller bytes already known.
    if (a.sent.size() >= f.bytes.size()) f.bytes = a.sent;
    f.end_us = std::max(a.end_us, a.start_us);
    f.result = result;
    if (result != kBusOk) f.failures.push_back(result);
    if (result == kBusOk && f.Reads()) f.reply_data = a.reply[2];
    const uint64_t ch = session.character_us;
    // A read needs ten characters, five out and five back: 10420 microseconds at 1042 each.
    // Otherwise it is five characters plus a fixed wait.
    f.minimum_us = f.Reads() ? 2 * kFrameBytes * ch : kFrameBytes * ch + kTimeoutByte * kWaitUnitUs;
  }

  void Add(const BusTraceEvent& e, int line) {
    switch (e.kind) {
      case TraceEventKind::kOpen:
      case TraceEventKind::kClose:
        break;
      case TraceEventKind::kDtr:
        if (e.value != 0) {
          // The claim is only noted here, as the attempt it belongs to begins with the next TX,
          // which takes its time and line from it.
          last_claim_us = e.time_us;
          last_claim_line = line;
          claim_pending = true;
        } else if (attempt && attempt->SendingDone() && !attempt->released_us) {
          attempt->released_us = e.time_us;
          attempt->end_us = std::max(attempt->end_us, e.time_us);
        }
        break;
      case TraceEventKind::kRi:
        if (attempt && attempt->released_us && !attempt->ri_seen_after_release) {
          attempt->ri_seen_after_release = true;
          // Only the first RI after the release is judged. A busy line that shows up later than
          // the window is not counted against the write.
          attempt->busy_after_release =
              e.value != 0 && e.time_us <= *attempt->released_us + kAfterWriteLookUs;
        }
        break;
      case TraceEventKind::kTx:
        // A TX that follows a finished or broken-off attempt opens a new one; otherwise its bytes
        // extend the frame being sent.
        if (!attempt || attempt->SendingDone()) {
          FinishAttempt();
          attempt.emplace();
          attempt->start_us = claim_pending ? last_claim_us : e.time_us;
          attempt->line = claim_pending ? last_claim_line : line;
          claim_pending = false;
        }
        attempt->sent.insert(attempt->sent.end(), e.bytes.begin(), e.bytes.end());
        attempt->end_us = e.time_us;
        whole_seen = whole_seen || e.bytes.size() > 1;
        break;
      case TraceEventKind::kLate:
        if (attempt) attempt->late = true;
        break;
      case TraceEventKind::kResend:
        FinishAttempt();
        // With no frame yet there is nothing to go again at, so the mark is dropped. FinishAttempt
        // has to run first, or it would use the mark up on the attempt before the RESEND.
        resend_pending = !session.frames.empty();
        break;
      case TraceEventKind::kRx:
        if (!attempt) break;  // nothing was sent: a stray byte
        // Bytes count as echoes until each sent byte has one, and only then as reply. After a
        // mismatch the two can't be told apart, so later bytes only move the end time.
        if (attempt->echoes < attempt->sent.size() && !attempt->mismatch) {
          if (e.value != attempt->sent[attempt->echoes]) attempt->mismatch = true;
          ++attempt->echoes;
        } else if (!attempt->mismatch) {
          attempt->reply.push_back(e.value);
        }
        attempt->end_us = std::max(attempt->end_us, e.time_us);
        break;
    }
  }
};


}  // namespace

// On false, out may be partly filled. On true, only the time, the kind and the fields of that kind
// are set, so a reused event keeps old values in the others.
bool ParseTraceLine(std::string_view line, BusTraceEvent& out) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string_view> w = Words(line);
  if (w.size() < 2 || !ParseNumber(w[0], out.time_us)) return false;
  const EventName* name = nullptr;
  for (const EventName& n : kEventNames) {
    if (n.word == w[1]) name = &n;
  }
  if (name == nullptr) return false;
  out.kind = name->kind;
  switch (out.kind) {
    case TraceEventKind::kOpen: {
      uint64_t baud = 0;
      // CharacterTimeOf relies on these limits: it divides by the baud rate and reads the data
      // bits from the first framing character.
      if (w.size() != 4 || !ParseNumber(w[2], baud) || baud == 0 || baud > 1'000'000 ||
          w[3].size() < 3 || w[3][0] < '5' || w[3][0] > '8')
        return false;
      out.baud = static_cast<uint32_t>(baud);
      out.framing = std::string(w[3]);
      return true;
    }
    case TraceEventKind::kClose:
      return w.size() == 2;
    case TraceEventKind::kDtr:
    case TraceEventKind::kRi:
      if (w.size() != 3 || (w[2] != "0" && w[2] != "1")) return false;
      out.value = w[2] == "1" ? 1 : 0;
      return true;
    case TraceEventKind::kTx:
    case TraceEventKind::kRx: {
      size_t count = w.size() - 2;
      // An RX line carries exactly one byte, while a TX line may carry a burst up to the limit.
      if (count < 1 || count > (out.kind == TraceEventKind::kTx ? kMaxTraceBurst : 1)) return false;
      out.bytes.clear();
      for (size_t i = 2; i < w.size(); ++i) {
        uint8_t b = 0;
        if (!ParseHexByte(w[i], b)) return false;
        out.bytes.push_back(b);
      }
      out.value = out.bytes.front();
      return true;
    }
    case TraceEventKind::kLate:
      return w.size() == 3 && ParseNumber(w[2], out.late_us);
    case TraceEventKind::kResend:
      return w.size() == 2;
  }
  return false;
}

namespace {

// "# rptprog ... adapter ftdi frames whole": the form the header names.
std::string FormOfHeader(std::string_view line) {
  // The form must be the very end of the line, which is why the caller strips a carriage return
  // first. Any other header gives an empty form.
  for (std::string_view form : {"whole", "paced"}) {
    std::string ending = " frames " + std::string(form);
    if (line.size() >= ending.size() && line.substr(line.size() - ending.size()) == ending) {
      return std::string(form);
    }
  }
  return {};
}

}  // namespace

bool DecodeBusTrace(std::string_view text, DecodedTrace& out, TraceDecodeProblem& problem) {
  DecodedTrace t;
  std::optional<SessionBuilder> b;
  std::string header_form;
  // Used for CLOSE and for the end of the text, so a session without CLOSE is kept too. When no
  // header named the form, one TX of several bytes is enough to call it whole.
  auto finish = [&] {
    if (!b) return;
    b->FinishAttempt();
    if (b->session.frames_form.empty()) b->session.frames_form = b->whole_seen ? "whole" : "paced";
    t.sessions.push_back(std::move(b->session));
    b.reset();
  };
  int line_number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_number;
    if (line.empty() || line == "\r") continue;
    if (line.front() == '#') {  // a run's header (serial/bus_trace.h), no event
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      header_form = FormOfHeader(line);
      continue;
    }
    BusTraceEvent e;
    if (!ParseTraceLine(line, e)) {
      // A run killed while writing leaves its last line without the newline
      // every line ends in: what came before it still stands.
      if (end == text.size()) {
        // Only a line that can't be parsed is dropped as cut; a last line without a newline that
        // still parses counts as an event.
        t.cut_line = line_number;
        break;
      }
      problem = {line_number, "not a bus trace line: \"" + std::string(line.substr(0, 60)) + "\""};
      return false;
    }
    if (e.kind == TraceEventKind::kOpen) {
      // A second OPEN with the line open is a change of settings.
      if (!b) {
        b.emplace();
        // The form is taken once, when the session starts, so a header met while it is open
        // applies to the next session.
        b->session.frames_form = header_form;
      }
      b->session.settings = std::to_string(e.baud) + " " + e.framing;
      b->session.character_us = CharacterTimeOf(e.baud, e.framing);
      continue;
    }
    if (!b) {
      problem = {line_number, "an event before the line was opened (a trace starts with OPEN)"};
      return false;
    }
    b->Add(e, line_number);
    if (e.kind == TraceEventKind::kClose) {
      b->session.closed = true;
      finish();
    }
  }
  finish();
  out = std::move(t);
  return true;
}
