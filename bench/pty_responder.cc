#include "bench/pty_responder.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/serial_backend.h"
#include "protocol/bus_protocol.h"
#include "protocol/crc8.h"
#include "repeater/repeater_memory.h"

namespace {

constexpr int kResponderPriority = 30;

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

uint64_t NowUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void SleepUntilUs(uint64_t t) {
  timespec ts{static_cast<time_t>(t / 1000000u), static_cast<long>(t % 1000000u * 1000u)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
}

volatile sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

// The far side, in a process of its own, until SIGTERM; its figures (and
// its memory) go to out at the end.
[[noreturn]] void Respond(int master, int out, bool with_memory) {
  signal(SIGTERM, OnStop);
  sched_param sp{};
  sp.sched_priority = kResponderPriority;
  auto figures = std::make_unique<ResponderFigures>();
  figures->realtime = sched_setscheduler(0, SCHED_FIFO, &sp) == 0;
  mlockall(MCL_CURRENT | MCL_FUTURE);
  std::vector<uint8_t> memory = FactoryRepeaterMemory();
  const uint64_t c = CharacterTimeUs(kBusLineSettings);
  std::array<uint8_t, 5> frame{};
  size_t length = 0;
  uint64_t last_heard = 0;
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
    uint64_t heard = NowUs();
    for (ssize_t i = 0; i < n; ++i) {
      if (awaiting_next && figures->samples < kMaxSamples) {
        figures->echo_to_next_us[figures->samples++] = static_cast<uint32_t>(heard - echoed_at);
      }
      awaiting_next = false;
      if (length > 0 && heard > last_heard + 2 * c + 500) {
        ++figures->broken;  // as a repeater does: the bytes came too far apart
        length = 0;
      }
      frame[length++] = in[static_cast<size_t>(i)];
      last_heard = heard;
      SleepUntilUs(heard + c);
      send(in[static_cast<size_t>(i)]);
      echoed_at = NowUs();
      if (length < 5) {
        awaiting_next = true;
        continue;
      }
      length = 0;
      if (FrameCheck(std::vector<uint8_t>(frame.begin(), frame.end())) != 0) {
        ++figures->broken;
        continue;
      }
      ++figures->frames;
      uint16_t address = static_cast<uint16_t>(frame[0] << 8 | frame[1]);
      if (frame[3] == kWriteOpcode) memory[address] = frame[2];
      if (frame[3] != kReadOpcode) continue;
      std::vector<uint8_t> reply = {frame[0], frame[1], memory[address], kReadReplyCode};
      reply.push_back(FrameCheck(reply));
      for (size_t k = 0; k < reply.size(); ++k) {
        SleepUntilUs(echoed_at + kReplyDelayUs + (k + 1) * c);
        send(reply[k]);
      }
    }
  }
  bool ok = WriteAll(out, figures.get(), sizeof *figures);
  if (with_memory) ok = ok && WriteAll(out, memory.data(), memory.size());
  _exit(ok ? 0 : 1);
}

}  // namespace

bool StartResponder(PtyResponder& r, bool with_memory) {
  r.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (r.master < 0 || grantpt(r.master) != 0 || unlockpt(r.master) != 0) return false;
  r.slave = ptsname(r.master);
  r.with_memory = with_memory;
  int fds[2];
  if (pipe(fds) != 0) return false;
  r.pid = fork();
  if (r.pid == 0) {
    close(fds[0]);
    Respond(r.master, fds[1], with_memory);
  }
  close(fds[1]);
  r.out = fds[0];
  return r.pid > 0;
}

bool StopResponder(PtyResponder& r, ResponderFigures& figures, std::vector<uint8_t>* memory) {
  kill(r.pid, SIGTERM);
  bool ok = ReadAll(r.out, &figures, sizeof figures);
  if (r.with_memory) {
    std::vector<uint8_t> got(kRepeaterMemorySize);
    ok = ok && ReadAll(r.out, got.data(), got.size());
    if (memory != nullptr) *memory = std::move(got);
  }
  close(r.out);
  waitpid(r.pid, nullptr, 0);
  close(r.master);
  return ok;
}
