// The far end of a pseudo-terminal for the benchmarks, standing in for the
// repeater in a process of its own: it echoes each byte one character time
// after it came, keeps what write frames carry, and answers a read frame
// with its five-byte reply beginning a reply delay after the check byte's
// echo, a character time a byte. It asks for SCHED_FIFO above the program's
// own priority, and notes how long the program took to send its next byte
// after each echo.
#ifndef BENCH_PTY_RESPONDER_H_
#define BENCH_PTY_RESPONDER_H_

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint64_t kReplyDelayUs = 1000;
constexpr size_t kMaxSamples = 64 * 1024;

struct ResponderFigures {
  bool realtime = false;
  uint32_t frames = 0;  // five bytes with a right check
  uint32_t broken = 0;  // frames begun that a gap or a wrong check lost
  uint32_t samples = 0;
  std::array<uint32_t, kMaxSamples> echo_to_next_us{};
};

struct PtyResponder {
  int master = -1;
  std::string slave;  // the device a program opens
  pid_t pid = -1;
  int out = -1;  // its figures (and memory) when it stops
  bool with_memory = false;
};

// A new pseudo-terminal with a responder on its master side, its memory the
// factory's; with_memory: its memory comes back when it stops.
bool StartResponder(PtyResponder& r, bool with_memory);
// Stops it; its figures, and its memory when asked for at the start.
bool StopResponder(PtyResponder& r, ResponderFigures& figures, std::vector<uint8_t>* memory);

#endif  // BENCH_PTY_RESPONDER_H_
