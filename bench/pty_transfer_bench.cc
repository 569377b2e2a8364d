// The 128-mode codeplug programmed and read back over a real pseudo-terminal,
// the serial device code on the real clock, with a responder of ours in
// another process on the master side, paced and whole frames side by side,
// for an idle machine and with every core busy (one spinning process a
// core). The responder stands for the repeater on its wire: each byte it
// hears takes a character time on the wire, after the one before; its echo
// goes back when it has passed (slept to shortly before, the rest spun, so
// the responder's own lateness is not counted against the program), and a
// byte that starts more than two character times after the one before
// breaks its frame, as the repeater's receiver does. A read frame is
// answered a reply delay after its check byte's echo, a character time a
// byte. It keeps what write frames carry, so the read-back shows every
// write it lost.
//
// Printed per form: the times against the protocol's minimum (median and
// worst of the rounds), the bytes the read-backs found other than
// programmed, the frames the responder lost (a frame cut by a gap counts
// once, not again for the rest of it), CPU, and for paced frames how long
// the program took to send its next byte after each echo, leaving out any
// sample that spans a frame already lost. A benchmark, never a test.
//
//   bench_pty_transfer [idle|loaded] [--rounds N] [--modes N]
//
// Both forms run at once, each with its pty and responder; both sides ask
// for SCHED_FIFO (the responder above the program). A byte through a pty is
// handed over by the kernel's shared unbound workqueue, an ordinary thread:
// its delays under other work stay in the figures.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_transfer.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/serial_port.h"
#include "protocol/bus_protocol.h"
#include "protocol/crc8.h"
#include "repeater/repeater_memory.h"
#include "repeater/virtual_backend.h"

namespace {

constexpr uint64_t kReplyDelayUs = 1000;
constexpr uint64_t kSpinUs = 150;  // the last stretch before an echo is spun
constexpr size_t kMaxSamples = 1u << 20;
constexpr int kResponderPriority = 30;
constexpr int kMaxRounds = 100;

// On time to a few microseconds: sleep to shortly before, spin the rest.
void WaitUntilUs(uint64_t t) {
  if (t > NowUs() + kSpinUs) SleepUntilUs(t - kSpinUs);
  while (NowUs() < t) {
  }
}

volatile sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

struct ResponderFigures {
  bool realtime = false;
  uint32_t frames = 0;  // five bytes with a right check
  uint32_t lost = 0;    // frames a gap or a wrong check lost, each once
};

bool WriteAll(int fd, const void* from, size_t size) {
  const auto* bytes = static_cast<const char*>(from);
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A record, then the count of the samples and the samples.
template <typename Record>
bool SendFigures(int fd, const Record& record, const std::vector<uint32_t>& samples) {
  uint32_t count = static_cast<uint32_t>(samples.size());
  return WriteAll(fd, &record, sizeof record) && WriteAll(fd, &count, sizeof count) &&
         WriteAll(fd, samples.data(), samples.size() * sizeof(uint32_t));
}

// The far side, until SIGTERM; its figures go to `out`, then the echo
// samples (as 32-bit microseconds) to `samples_out`.
[[noreturn]] void Respond(int master, int out, bool sample) {
  signal(SIGTERM, OnStop);
  sched_param sp{};
  sp.sched_priority = kResponderPriority;
  ResponderFigures figures;
  figures.realtime = sched_setscheduler(0, SCHED_FIFO, &sp) == 0;
  mlockall(MCL_CURRENT | MCL_FUTURE);
  std::vector<uint32_t> samples;
  samples.reserve(kMaxSamples / 16);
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
      if (awaiting_next && sample && heard > echoed_at && samples.size() < kMaxSamples) {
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
  _exit(SendFigures(out, figures, samples) ? 0 : 1);
}

bool ReadAll(int fd, void* to, size_t size) {
  auto* bytes = static_cast<char*>(to);
  while (size > 0) {
    ssize_t n = read(fd, bytes, size);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// What one form's rounds gathered, sent back by its process.
struct FormFigures {
  int rounds = 0;
  int failed = 0;  // rounds whose program or read did not complete
  int16_t failure = 0;  // the first of their codes
  int differing = 0;
  uint32_t lost = 0;
  uint32_t frames = 0;
  bool program_realtime = false;
  bool responder_realtime = false;
  double cpu_s = 0, wall_s = 0;
  std::array<double, kMaxRounds> program_x{};
  std::array<double, kMaxRounds> read_x{};
};

bool RunRound(FrameForm form, int modes, int round, FormFigures& f, std::vector<uint32_t>& samples) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
  std::string slave = ptsname(master);
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t responder = fork();
  if (responder == 0) {
    close(fds[0]);
    Respond(master, fds[1], form == FrameForm::kPaced);
  }
  close(fds[1]);

  RealClock clock;
  auto p = std::make_unique<Platform>();
  p->clock = &clock;
  p->realtime.wanted = true;
  p->host.com[0] = slave;
  p->host.frames = form;
  UseVirtualRepeater(*p);
  auto bus = std::make_unique<BusVariables>();
  bus->port = 0x0101;
  BusRequest(*p, bus->result, bus->data, kBusLineAddress, 0, kBusCmdCalibrate, bus->port);
  SerialBackendOf(*p, 0);
  TakeSerialNotices(*p);  // a pty has no modem lines: known
  auto image = std::make_unique<CodeplugImage>();
  BenchImage(*image, modes, round);
  TransferRun run = ProgramAndReadBack(*p, *bus, *image, modes + 1);
  f.program_realtime = p->realtime.granted.realtime;
  p.reset();

  kill(responder, SIGTERM);
  ResponderFigures rf;
  uint32_t count = 0;
  bool got = ReadAll(fds[0], &rf, sizeof rf) && ReadAll(fds[0], &count, sizeof count);
  if (got) {
    size_t at = samples.size();
    size_t take = std::min<size_t>(count, kMaxSamples - std::min(at, kMaxSamples));
    samples.resize(at + count);
    got = ReadAll(fds[0], samples.data() + at, count * sizeof(uint32_t));
    samples.resize(at + take);
  }
  close(fds[0]);
  waitpid(responder, nullptr, 0);
  close(master);

  const ProtocolMinimum min = MinimumFor(modes, kReplyDelayUs);
  size_t i = static_cast<size_t>(f.rounds++);
  f.program_x[i] = run.program_s * 1e6 / min.program_us;
  f.read_x[i] = run.read_s * 1e6 / min.read_us;
  if (!run.programmed || !run.read) {
    if (f.failed++ == 0) f.failure = run.failure;
  }
  f.differing += std::max(run.differing, 0);
  f.cpu_s += run.program_cpu_s + run.read_cpu_s;
  f.wall_s += run.program_s + run.read_s;
  f.lost += rf.lost;
  f.frames += rf.frames;
  f.responder_realtime = rf.realtime;
  return got;
}

double Percentile(std::vector<uint32_t>& v, double q) {
  if (v.empty()) return 0;
  size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
  return v[i];
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct FormJob {
  FrameForm form;
  pid_t pid;
  int pipe;
};

FormJob StartForm(FrameForm form, int rounds, int modes) {
  int fds[2];
  if (pipe(fds) != 0) return {form, -1, -1};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    auto f = std::make_unique<FormFigures>();
    std::vector<uint32_t> samples;
    for (int r = 0; r < rounds; ++r) RunRound(form, modes, r, *f, samples);
    _exit(SendFigures(fds[1], *f, samples) ? 0 : 1);
  }
  close(fds[1]);
  return {form, pid, fds[0]};
}

std::vector<pid_t> StartLoad() {
  std::vector<pid_t> pids;
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  for (long i = 0; i < cores; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      alarm(4 * 3600);  // ends by itself should the benchmark not end it
      volatile uint64_t x = 1;
      for (;;) x = x * 6364136223846793005ull + 1;
    }
    if (pid > 0) pids.push_back(pid);
  }
  return pids;
}

void StopLoad(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids) kill(pid, SIGKILL);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
}

double LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void RunCondition(const char* what, int rounds, int modes) {
  std::printf("%s (load average %.2f at the start), %d rounds a form:\n", what, LoadAverage(),
              rounds);
  std::vector<FormJob> jobs = {StartForm(FrameForm::kPaced, rounds, modes),
                               StartForm(FrameForm::kWhole, rounds, modes)};
  std::printf("  %-5s %13s %13s %6s %5s %7s %5s %s\n", "form", "program x min", "read x min",
              "differ", "lost", "frames", "CPU%", "failed");
  std::vector<uint32_t> paced_samples;
  std::string realtime;
  for (FormJob& j : jobs) {
    auto f = std::make_unique<FormFigures>();
    uint32_t count = 0;
    bool ok = j.pipe >= 0 && ReadAll(j.pipe, f.get(), sizeof *f) && ReadAll(j.pipe, &count, sizeof count);
    std::vector<uint32_t> samples(ok ? count : 0);
    ok = ok && ReadAll(j.pipe, samples.data(), samples.size() * sizeof(uint32_t));
    if (j.pipe >= 0) close(j.pipe);
    if (j.pid > 0) waitpid(j.pid, nullptr, 0);
    const char* form = j.form == FrameForm::kWhole ? "whole" : "paced";
    if (!ok || f->rounds == 0) {
      std::printf("  %-5s (no figures)\n", form);
      continue;
    }
    std::vector<double> px(f->program_x.begin(), f->program_x.begin() + f->rounds);
    std::vector<double> rx(f->read_x.begin(), f->read_x.begin() + f->rounds);
    char program[32], read[32];
    std::snprintf(program, sizeof program, "%.3f %.3f", Median(px), *std::max_element(px.begin(), px.end()));
    std::snprintf(read, sizeof read, "%.3f %.3f", Median(rx), *std::max_element(rx.begin(), rx.end()));
    std::printf("  %-5s %13s %13s %6d %5u %7u %5.2f %d", form, program, read, f->differing,
                f->lost, f->frames, 100 * f->cpu_s / f->wall_s, f->failed);
    if (f->failed > 0) std::printf(" (result %d)", f->failure);
    std::printf("\n");
    if (j.form == FrameForm::kPaced) paced_samples = std::move(samples);
    realtime = std::string(f->program_realtime ? "granted" : "refused") + ", responder " +
               (f->responder_realtime ? "granted" : "refused");
  }
  std::printf("  (x min: median and worst of the rounds; differ: bytes over all read-backs)\n");
  if (!paced_samples.empty()) {
    double worst = *std::max_element(paced_samples.begin(), paced_samples.end());
    size_t over = static_cast<size_t>(std::count_if(paced_samples.begin(), paced_samples.end(),
                                                    [](uint32_t us) { return us > 1000; }));
    std::printf("  paced, echo to next byte (%zu samples): median %.0f us, p99 %.0f,\n",
                paced_samples.size(), Percentile(paced_samples, 0.5),
                Percentile(paced_samples, 0.99));
    std::printf("    p99.9 %.0f, worst %.0f us; %zu over 1 ms\n", Percentile(paced_samples, 0.999),
                worst, over);
  }
  std::printf("  SCHED_FIFO: program %s; load average %.2f at the end\n", realtime.c_str(),
              LoadAverage());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = std::clamp(IntOption(argc, argv, "--rounds", 20), 1, kMaxRounds);
  const int modes = std::clamp(IntOption(argc, argv, "--modes", 128), 1, 128);
  const bool idle = !FlagOption(argc, argv, "loaded") || FlagOption(argc, argv, "idle");
  const bool loaded = !FlagOption(argc, argv, "idle") || FlagOption(argc, argv, "loaded");
  const ProtocolMinimum min = MinimumFor(modes, kReplyDelayUs);
  std::printf("codeplug program and read-back, %d blocks (%d modes), over a pty with a\n",
              min.blocks, modes);
  std::printf("responder keeping the two-character rule, paced and whole side by side;\n");
  std::printf("minimum: program %.0f ms, read %.0f ms; targets: ratio <= 1.02, whole: no byte\n",
              min.program_us / 1e3, min.read_us / 1e3);
  std::printf("differs; paced echo to next byte p99.9 < 500 us with every core busy\n");
  if (idle) RunCondition("idle", rounds, modes);
  if (loaded) {
    std::vector<pid_t> load = StartLoad();
    std::printf("every core busy (%zu spinning processes)\n", load.size());
    RunCondition("loaded", rounds, modes);
    StopLoad(load);
  }
  return 0;
}
