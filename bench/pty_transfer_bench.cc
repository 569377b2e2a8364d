// The 128-mode codeplug programmed and read back over a real pseudo-terminal,
// the serial device code on the real clock, with a responder of ours in
// another process on the master side (bench/pty_responder.h: it keeps the
// repeater's two-character rule and what write frames carry, so the
// read-back shows every write it lost), paced and whole frames side by
// side, for an idle machine and with every core busy (one spinning process
// a core).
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
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_transfer.h"
#include "bench/pty_responder.h"
#include "platform/clock.h"
#include "serial/serial_port.h"
#include "serial/serial_port.h"
#include "protocol/bus_protocol.h"
#include "repeater/virtual_backend.h"

namespace {

constexpr int kMaxRounds = 100;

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
  PtyResponder responder;
  if (!StartResponder(responder, {.sample = form == FrameForm::kPaced})) return false;

  RealClock clock;
  auto p = std::make_unique<BusHost>();
  p->clock = &clock;
  p->realtime.wanted = true;
  p->host.com[0] = responder.slave;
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

  ResponderResult got;
  const bool ok = StopResponder(responder, got);
  const size_t room = kMaxSamples - std::min(samples.size(), kMaxSamples);
  const std::vector<uint32_t>& taken = got.echo_to_next_us;
  samples.insert(samples.end(), taken.begin(),
                 taken.begin() + static_cast<long>(std::min(room, taken.size())));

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
  f.lost += got.figures.lost;
  f.frames += got.figures.frames;
  f.responder_realtime = got.figures.realtime;
  return ok;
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
    _exit(SendAll(fds[1], f.get(), sizeof *f) && SendSamples(fds[1], samples) ? 0 : 1);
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
    std::vector<uint32_t> samples;
    bool ok = j.pipe >= 0 && ReceiveAll(j.pipe, f.get(), sizeof *f) &&
              ReceiveSamples(j.pipe, samples, kMaxSamples);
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
