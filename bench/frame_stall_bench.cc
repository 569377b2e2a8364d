// Codeplugs programmed behind the FTDI model (HOST.INI "COM1 =
// virtual:ftdi") while the process is stopped for 5 ms every 50 ms (SIGSTOP
// and SIGCONT from a process of its own), paced and whole side by side,
// without a read-back, as `rptctl program --no-verify` does. For each form:
// the bytes the repeater holds other than programmed, the frames a gap cut
// apart at the repeater, the frames the driver saw go out late and those it
// sent again (from the bus trace, decoded as `rptctl trace` does), and the
// time against the protocol's minimum. Goals: no wrong byte whole; paced,
// every late frame sent again. A benchmark, never a test.
//
//   bench_frame_stall [--rounds N] [--modes N]
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_transfer.h"
#include "ctl/trace_decode.h"
#include "ctl/trace_report.h"
#include "platform/clock.h"
#include "serial/serial_port.h"
#include "serial/serial_port.h"
#include "repeater/virtual_backend.h"

namespace {

constexpr uint64_t kStallEveryUs = 50000;
constexpr uint64_t kStallUs = 5000;
constexpr int kStallerPriority = 40;

// Stops `pid` for 5 ms every 50 ms until it ends.
pid_t StartStaller(pid_t pid) {
  pid_t staller = fork();
  if (staller != 0) return staller;
  sched_param sp{};
  sp.sched_priority = kStallerPriority;
  sched_setscheduler(0, SCHED_FIFO, &sp);
  for (uint64_t next = NowUs() + kStallEveryUs;; next += kStallEveryUs) {
    SleepUntilUs(next);
    if (kill(pid, SIGSTOP) != 0) _exit(0);
    SleepUntilUs(next + kStallUs);
    kill(pid, SIGCONT);
  }
}

struct StallFigures {
  int rounds = 0;
  int failed = 0;
  int wrong = 0;          // bytes the repeater holds other than programmed
  int broken = 0;         // frames a gap cut apart at the repeater
  int late_frames = 0;    // frames the driver saw a byte of go out late
  int resent_frames = 0;
  int resends = 0;
  double program_s = 0;
  double minimum_s = 0;
  uint64_t stalls = 0;
};

int WrongBytes(const std::vector<uint8_t>& memory, const CodeplugImage& image, int blocks) {
  int wrong = 0;
  for (int i = 0; i < blocks * kBlockSize; ++i) {
    wrong += memory[kCodeplugBusAddress + static_cast<size_t>(i)] != image.bytes[static_cast<size_t>(i)];
  }
  return wrong;
}

StallFigures Measure(FrameForm form, int rounds, int modes, const std::string& trace) {
  RealClock clock;
  auto p = std::make_unique<BusHost>();
  p->clock = &clock;
  p->realtime.wanted = true;
  p->host.com[0] = "virtual:ftdi";
  p->host.frames = form;
  p->host.trace_file = trace;
  UseVirtualRepeater(*p);
  auto bus = std::make_unique<BusVariables>();
  bus->port = 0x0101;
  BusRequest(*p, bus->result, bus->data, kBusLineAddress, 0, kBusCmdCalibrate, bus->port);
  VirtualRepeater* repeater = VirtualRepeaterOf(*p, 0);
  const ProtocolMinimum min = MinimumFor(modes, VirtualSettingsOf(*p).reply_delay_ms * 1e3);
  StallFigures f;
  auto image = std::make_unique<CodeplugImage>();
  pid_t staller = StartStaller(getpid());
  uint64_t started = NowUs();
  for (int r = 0; r < rounds; ++r) {
    BenchImage(*image, modes, r + 1);
    int broken_before = repeater->counters.broken;
    TransferRun run = ProgramAndReadBack(*p, *bus, *image, modes + 1, false);
    SetChecksum(*image);  // as the transfer sent it
    ++f.rounds;
    if (!run.programmed) ++f.failed;
    f.wrong += WrongBytes(repeater->memory, *image, modes + 1);
    f.broken += repeater->counters.broken - broken_before;
    f.program_s += run.program_s;
    f.minimum_s += min.program_us * 1e-6;
  }
  f.stalls = (NowUs() - started) / kStallEveryUs;
  kill(staller, SIGKILL);
  waitpid(staller, nullptr, 0);
  p.reset();  // the trace written whole

  std::ifstream in(trace);
  std::stringstream text;
  text << in.rdbuf();
  DecodedTrace decoded;
  TraceDecodeProblem problem;
  if (DecodeBusTrace(text.str(), decoded, problem)) {
    TraceStats s = TraceStatsOf(decoded);
    f.late_frames = s.late_frames;
    f.resent_frames = s.resent_frames;
    f.resends = s.resends;
  }
  std::filesystem::remove(trace);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = std::clamp(IntOption(argc, argv, "--rounds", 20), 1, 1000);
  const int modes = std::clamp(IntOption(argc, argv, "--modes", 128), 1, 128);
  std::printf("codeplugs of %d modes programmed (no read-back) behind virtual:ftdi, the\n", modes);
  std::printf("process stopped %llu ms every %llu ms, %d programs a form, both at once;\n",
              static_cast<unsigned long long>(kStallUs / 1000),
              static_cast<unsigned long long>(kStallEveryUs / 1000), rounds);
  std::printf("goals: whole, no wrong byte; paced, every late frame sent again\n");
  std::vector<std::pair<FrameForm, ChildRun>> jobs;
  for (FrameForm form : {FrameForm::kPaced, FrameForm::kWhole}) {
    jobs.emplace_back(form, StartChild<StallFigures>([&] {
      std::string trace = (std::filesystem::temp_directory_path() /
                           ("rpt-stall-" + std::to_string(getpid()) + ".trace"))
                              .string();
      return Measure(form, rounds, modes, trace);
    }));
  }
  std::printf("%-5s %6s %6s %6s %6s %6s %8s %6s %7s\n", "form", "x min", "wrong", "broken",
              "late", "resent", "resends", "failed", "stalls");
  for (auto& [form, job] : jobs) {
    StallFigures f;
    const char* name = form == FrameForm::kWhole ? "whole" : "paced";
    if (!EndChild(job, f)) {
      std::printf("%-5s (no figures)\n", name);
      continue;
    }
    bool goal = form == FrameForm::kWhole ? f.wrong == 0 : f.late_frames == f.resent_frames;
    std::printf("%-5s %6.3f %6d %6d %6d %6d %8d %6d %7llu%s\n", name, f.program_s / f.minimum_s,
                f.wrong, f.broken, f.late_frames, f.resent_frames, f.resends, f.failed,
                static_cast<unsigned long long>(f.stalls), goal ? "" : " GOAL MISSED");
  }
  std::printf("wrong: bytes the repeater holds other than programmed, over all programs;\n");
  std::printf("broken: frames a gap cut apart at the repeater; late, resent: frames the\n");
  std::printf("driver saw go out late, and of them sent again (resends: the attempts)\n");
  return 0;
}
