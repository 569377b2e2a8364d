// The far end of a pseudo-terminal for the benchmarks, standing in for the
// repeater on its wire, in a process of its own. Each byte it hears takes a
// character time on the wire, after the one before; its echo goes back when
// it has passed (slept to shortly before, the rest spun, so the responder's
// own lateness is not counted against the program), and a byte that starts
// more than two character times after the one before breaks its frame, as
// the repeater's receiver does. A read frame is answered a reply delay after
// its check byte's echo, a character time a byte. It keeps what write frames
// carry, so a read-back shows every write it lost. It asks for SCHED_FIFO
// above the program's own priority.
//
// Its figures: the frames it took, the frames it lost (a frame cut by a gap
// counts once, not again for the rest of it), and when asked for, how long
// the program took to send its next byte after each echo, leaving out any
// sample that spans a frame already lost.
#ifndef BENCH_PTY_RESPONDER_H_
#define BENCH_PTY_RESPONDER_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint64_t kReplyDelayUs = 1000;
constexpr size_t kMaxSamples = 1u << 20;  // echo samples a responder keeps at most

struct ResponderOptions {
  bool sample = false;       // note the echo-to-next-byte times
  bool with_memory = false;  // send its memory back when it stops
};

struct PtyResponder {
  int master = -1;
  std::string slave;  // the device a program opens
  pid_t pid = -1;
  int out = -1;  // its figures (and memory) when it stops
  ResponderOptions options;
};

struct ResponderFigures {
  bool realtime = false;  // SCHED_FIFO granted
  uint32_t frames = 0;    // five bytes with a right check
  uint32_t lost = 0;      // frames a gap or a wrong check lost, each once
};

// What a responder sends back when it stops.
struct ResponderResult {
  ResponderFigures figures;
  std::vector<uint32_t> echo_to_next_us;  // when sampling
  std::vector<uint8_t> memory;            // when with_memory
};

// A new pseudo-terminal with a responder on its master side, its memory the
// factory's.
bool StartResponder(PtyResponder& r, ResponderOptions options);
// Stops it and closes the pseudo-terminal; false when its figures (or its
// memory) did not all come back.
bool StopResponder(PtyResponder& r, ResponderResult& result);

#endif  // BENCH_PTY_RESPONDER_H_
