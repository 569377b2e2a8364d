// Paced frames (FRAMES = paced): each byte after the first goes out on its
// predecessor's echo, so a delay of the program between the two shows on
// the wire as a gap, and a repeater takes a gap of more than two character
// times for the start of a new frame. A write frame it drops that way is
// never heard of. The watch tells, from bus time, whether a byte went out
// late: more than one character time after its predecessor's echo came in,
// or after that echo could have come at the latest with nothing amiss on
// the line (a wait for it that the host held up hides the delay from the
// first measure, not from the second).
#ifndef BUS_LATE_BYTE_H_
#define BUS_LATE_BYTE_H_

#include <cstdint>

struct LateByteWatch {
  uint64_t character_us = 0;
  uint64_t echo_latency_us = 0;  // what the line may add to an echo's time
  uint64_t last_write_us = 0;
  uint64_t last_echo_us = 0;
  uint64_t late_us = 0;  // the latest byte of this attempt; 0: none was late
};

// A new attempt: nothing of this frame was late yet.
void WatchAttempt(LateByteWatch& w);
// An echo was taken at bus time `at`.
void WatchEcho(LateByteWatch& w, uint64_t at);
// A byte went out at `at`, on the echo before it unless it is the frame's
// first; how late it was, 0 when it was on time.
uint64_t WatchWrite(LateByteWatch& w, uint64_t at, bool first);

// What becomes of a frame with a late byte, by its opcode.
enum class LateFrameAction : uint8_t {
  kResend,  // a write or control frame: sending it again changes nothing
  kNotice,  // an alignment step, applied each time it is heard: never again
  kNothing, // a read frame: a lost one draws no reply and is sent again anyway
};
LateFrameAction LateFrameActionOf(uint8_t opcode);

#endif  // BUS_LATE_BYTE_H_
