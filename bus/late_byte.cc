/*
 * Measures in bus time how late a paced byte goes out, keeps the largest delay of an attempt in
 * the caller's watch, and looks up what a late frame's opcode calls for.
 */
#include "bus/late_byte.h"

#include <algorithm>
#include <array>

#include "protocol/bus_protocol.h"

namespace {

struct OpcodeAction {
  uint8_t opcode;
  LateFrameAction action;
};

constexpr std::array<OpcodeAction, 3> kOpcodeActions = {{
    {kWriteOpcode, LateFrameAction::kResend},
    {kControlOpcode, LateFrameAction::kResend},
    {kReadOpcode, LateFrameAction::kNothing},
}};

// Bus times are unsigned, so an early byte must give 0 and not wrap round to a huge delay.
uint64_t After(uint64_t at, uint64_t reference) { return at > reference ? at - reference : 0; }

}  // namespace

void WatchAttempt(LateByteWatch& w) { w.late_us = 0; }

void WatchEcho(LateByteWatch& w, uint64_t at) { w.last_echo_us = at; }

// With a character time of 1042 and no latency, a write at 1000 is due its echo by 2042. If that
// echo is taken only at 5000 and answered at once, the first measure gives 0 and the second 2958,
// which is reported. A delay of exactly one character time is still on time.
uint64_t WatchWrite(LateByteWatch& w, uint64_t at, bool first) {
  uint64_t previous = w.last_write_us;
  w.last_write_us = at;
  if (first) return 0;
  uint64_t after_echo = After(at, w.last_echo_us);
  uint64_t after_due = After(at, previous + w.character_us + w.echo_latency_us);
  uint64_t late = std::max(after_echo, after_due);
  if (late <= w.character_us) return 0;
  w.late_us = std::max(w.late_us, late);
  return late;
}

// Any other opcode is handled as a step the repeater applies.
LateFrameAction LateFrameActionOf(uint8_t opcode) {
  for (const OpcodeAction& a : kOpcodeActions) {
    if (a.opcode == opcode) return a.action;
  }
  return LateFrameAction::kNotice;
}
