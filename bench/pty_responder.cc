#include "bench/pty_responder.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <utility>

#include "bench/bench_child.h"
#include "bench/bench_time.h"
#include "serial/serial_backend.h"
#include "protocol/bus_protocol.h"
#include "protocol/crc8.h"
#include "repeater/repeater_memory.h"

namespace {

constexpr uint64_t kSpinUs = 150;  // the last stretch before an echo is spun
constexpr int kResponderPriority = 30;

// On time to a few microseconds: sleep to shortly before, spin the rest.
void WaitUntilUs(uint64_t t) {
  if (t > NowUs() + kSpinUs) SleepUntilUs(t - kSpinUs);
  while (NowUs() < t) {
  }
}

volatile sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

// The figures, the count of the samples and the samples, then the memory
// when it was asked for.
bool SendResult(int fd, const ResponderFigures& figures, const std::vector<uint32_t>& samples,
                const std::vector<uint8_t>* memory) {
  return SendAll(fd, &figures, sizeof figures) && SendSamples(fd, samples) &&
         (memory == nullptr || SendAll(fd, memory->data(), memory->size()));
}

// The far side, until SIGTERM; what it gathered goes to `out` at the end.
[[noreturn]] void Respond(int master, int out, ResponderOptions options) {
  signal(SIGTERM, OnStop);
  sched_param sp{};
  sp.sched_priority = kResponderPriority;
  ResponderFigures figures;
  figures.realtime = sched_setscheduler(0, SCHED_FIFO, &sp) == 0;
  mlockall(MCL_CURRENT | MCL_FUTURE);
  std::vector<uint32_t> samples;
  if (options.sample) samples.reserve(kMaxSamples / 16);
  std::vector<uint8_t> memory = FactoryRepeaterMemory();
  const uint64_t c = CharacterTimeUs(kBusLineSettings);
  std::array<uint8_t, 5> frame{};
  size_t length = 0;
  bool out_of_step = false;  // the bytes gathered are the rest of a lost frame
  uint64_t wire_free = 0;    // the last byte heard has left the wire then
  uint64_t echoed_at = 0;
  bool awaiting_next = false;
  auto send = [&](uint8_t b) {
    while (write(master, &b, 1) < 0 && errno == EINTR) {
    }
  };
  while (!g_stop) {
    pollfd pfd{master, POLLIN, 0};
    if (poll(&pfd, 1, 100) <= 0) continue;
    std::array<uint8_t, 64> in{};
    ssize_t n = read(master, in.data(), in.size());
    if (n <= 0) continue;
    const uint64_t heard = NowUs();
    for (ssize_t i = 0; i < n; ++i) {
      const uint64_t start = std::max(heard, wire_free);
      if (awaiting_next && options.sample && heard > echoed_at && samples.size() < kMaxSamples) {
        samples.push_back(static_cast<uint32_t>(heard - echoed_at));
      }
      awaiting_next = false;
      if (length > 0 && start > wire_free + 2 * c) {
        // The receiver takes it for the start of a new frame: the one being
        // gathered is lost, once; if it was a lost one's rest, this byte
        // begins a frame afresh.
        if (!out_of_step) ++figures.lost;
        out_of_step = !out_of_step;
        length = 0;
      }
      frame[length++] = in[static_cast<size_t>(i)];
      wire_free = start + c;
      WaitUntilUs(wire_free);
      send(in[static_cast<size_t>(i)]);
      echoed_at = NowUs();
      if (length < 5) {
        awaiting_next = !out_of_step;
        continue;
      }
      length = 0;
      bool in_step = !std::exchange(out_of_step, false);
      if (FrameCheck(std::span<const uint8_t>(frame)) != 0) {
        if (in_step) ++figures.lost;
        continue;
      }
      ++figures.frames;
      uint16_t address = static_cast<uint16_t>(frame[0] << 8 | frame[1]);
      if (frame[3] == kWriteOpcode) memory[address] = frame[2];
      if (frame[3] != kReadOpcode) continue;
      std::vector<uint8_t> reply = {frame[0], frame[1], memory[address], kReadReplyCode};
      reply.push_back(FrameCheck(reply));
      for (size_t k = 0; k < reply.size(); ++k) {
        WaitUntilUs(echoed_at + kReplyDelayUs + (k + 1) * c);
        send(reply[k]);
      }
      wire_free = NowUs();
    }
  }
  bool ok = SendResult(out, figures, samples, options.with_memory ? &memory : nullptr);
  _exit(ok ? 0 : 1);
}

}  // namespace

bool StartResponder(PtyResponder& r, ResponderOptions options) {
  r.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (r.master < 0 || grantpt(r.master) != 0 || unlockpt(r.master) != 0) return false;
  r.slave = ptsname(r.master);
  r.options = options;
  int fds[2];
  if (pipe(fds) != 0) return false;
  r.pid = fork();
  if (r.pid == 0) {
    close(fds[0]);
    Respond(r.master, fds[1], options);
  }
  close(fds[1]);
  r.out = fds[0];
  return r.pid > 0;
}

bool StopResponder(PtyResponder& r, ResponderResult& result) {
  kill(r.pid, SIGTERM);
  bool ok = ReceiveAll(r.out, &result.figures, sizeof result.figures) &&
            ReceiveSamples(r.out, result.echo_to_next_us, kMaxSamples);
  result.memory.clear();
  if (ok && r.options.with_memory) {
    result.memory.resize(kRepeaterMemorySize);
    ok = ReceiveAll(r.out, result.memory.data(), result.memory.size());
  }
  close(r.out);
  waitpid(r.pid, nullptr, 0);
  close(r.master);
  r = {};
  return ok;
}
