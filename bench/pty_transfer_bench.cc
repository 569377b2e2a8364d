// The 128-mode codeplug programmed and read back over a real pseudo-terminal,
// the serial device code on the real clock, with a responder of ours in
// another process on the master side: it echoes each byte one character time
// after it came, keeps what write frames carry, and answers a read frame
// with its five-byte reply beginning a reply delay after the check byte's
// echo, a character time a byte. Printed for an idle machine and with every
// core busy (one spinning process a core, which ends by itself): the time
// against the protocol's minimum, the CPU used, and, as the responder saw
// it, how long the program took to send its next byte after each echo
// (median, p99, p99.9, worst). A benchmark, never a test.
//
// Both sides ask for SCHED_FIFO (the responder above the program); whether
// it was granted is printed, since without it the tail is the scheduler's.
// Even with it, a byte through a pty is handed over by the kernel's shared
// unbound workqueue, an ordinary thread: its delays under other work stay
// in the figures. An argument "idle" or "loaded" runs only that half.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_time.h"
#include "bench/pty_responder.h"
#include "bus/bus_driver.h"
#include "bus/bus_report.h"
#include "bus/codeplug_transfer.h"
#include "bus/frame_request.h"
#include "codeplug/codeplug_image.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/serial_port.h"
#include "protocol/bus_protocol.h"
#include "protocol/crc8.h"
#include "repeater/repeater_memory.h"
#include "repeater/virtual_backend.h"

namespace {

constexpr int kModes = 128;
constexpr int kBlocks = kModes + 1;
constexpr int kFrames = kBlocks * kBlockSize;
constexpr double kProgramWaitsUs = (500 + 600 + 250) * 1e3;
constexpr double kReadWaitsUs = (500 + 250 + 250 + 250) * 1e3;
constexpr int kLoadSeconds = 400;  // a spinning process ends by itself after this

uint64_t NowUs() { return static_cast<uint64_t>(Seconds() * 1e6); }

double NowSeconds() { return Seconds(); }

std::vector<pid_t> StartLoad() {
  std::vector<pid_t> pids;
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  for (long i = 0; i < cores; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      alarm(kLoadSeconds);
      uint64_t end = NowUs() + uint64_t{kLoadSeconds} * 1000000u;
      volatile uint64_t x = 1;
      while (NowUs() < end) x = x * 6364136223846793005ull + 1;
      _exit(0);
    }
    if (pid > 0) pids.push_back(pid);
  }
  return pids;
}

void StopLoad(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids) kill(pid, SIGKILL);
  for (pid_t pid : pids) waitpid(pid, nullptr, 0);
}

struct FailureReport final : BusReport {
  void TransferFailed(int16_t code) override { codes.push_back(code); }
  std::vector<int16_t> codes;
};

struct Run {
  double program_s = 0, program_cpu_s = 0, read_s = 0, read_cpu_s = 0;
  bool ok = false;
  bool programmed = false, read = false;
  int first_difference = -1;
  std::vector<int16_t> failures;
  bool program_realtime = false;
  ResponderFigures responder;
};

double Percentile(std::vector<uint32_t>& v, double q) {
  if (v.empty()) return 0;
  size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
  return v[i];
}

bool RunOnce(Run& run) {
  PtyResponder responder;
  if (!StartResponder(responder, false)) return false;
  const std::string slave = responder.slave;

  RealClock clock;
  auto p = std::make_unique<Platform>();
  p->clock = &clock;
  p->realtime.wanted = true;
  p->host.com[0] = slave;
  UseVirtualRepeater(*p);
  auto bus = std::make_unique<BusVariables>();
  FailureReport report;
  bus->report = &report;
  bus->port = 0x0101;
  BusRequest(*p, bus->result, bus->data, kBusLineAddress, 0, kBusCmdCalibrate, bus->port);
  SerialBackendOf(*p, 0);
  TakeSerialNotices(*p);  // a pty has no modem lines: known

  auto image = std::make_unique<CodeplugImage>();
  EditorState editor;
  InitCodeplugBlocks(*image, editor, 0, kLastBlock, 0, kBlockSize - 1);
  image->bytes[kModeCountByte] = kModes;
  for (int b = 1; b <= kModes; ++b) ImageByte(*image, b, 8) = static_cast<uint8_t>(b % 5);
  ControllerVersion version;
  double t0 = NowSeconds(), c0 = CpuSeconds();
  bool programmed = RunCodeplugTransfer(*p, *bus, *image, TransferDirection::kProgram, version);
  run.program_s = NowSeconds() - t0;
  run.program_cpu_s = CpuSeconds() - c0;
  auto back = std::make_unique<CodeplugImage>();
  InitCodeplugBlocks(*back, editor, 0, kLastBlock, 0, kBlockSize - 1);
  t0 = NowSeconds();
  c0 = CpuSeconds();
  bool read = RunCodeplugTransfer(*p, *bus, *back, TransferDirection::kRead, version);
  run.read_s = NowSeconds() - t0;
  run.read_cpu_s = CpuSeconds() - c0;
  auto diff = std::mismatch(image->bytes.begin(), image->bytes.begin() + kFrames, back->bytes.begin());
  if (diff.first != image->bytes.begin() + kFrames) {
    run.first_difference = static_cast<int>(diff.first - image->bytes.begin());
  }
  run.programmed = programmed;
  run.read = read;
  run.failures = report.codes;
  run.ok = programmed && read && run.first_difference < 0;
  run.program_realtime = !p->realtime.refused;
  p.reset();

  return StopResponder(responder, run.responder, nullptr);
}

void Print(const char* what, Run& run) {
  const double u = kWaitUnitUs;
  const double c = CharacterTimeUs(kBusLineSettings);
  const double plain = (kSettleUnits + kTimeoutByte + 1) * u + 5 * c + 3 * kMsrLookUs;
  const double read_frame = kSettleUnits * u + 10 * c + kReplyDelayUs + 2 * kMsrLookUs;
  const double program_min = (kFrames + 2) * plain + kProgramWaitsUs;
  const double read_min = 2 * plain + (kFrames + 3) * read_frame + kReadWaitsUs;
  std::vector<uint32_t> lat(run.responder.echo_to_next_us.begin(),
                            run.responder.echo_to_next_us.begin() + run.responder.samples);
  double worst = lat.empty() ? 0 : *std::max_element(lat.begin(), lat.end());
  double p50 = Percentile(lat, 0.5), p99 = Percentile(lat, 0.99), p999 = Percentile(lat, 0.999);
  std::printf("  %-6s program %9.1f ms / minimum %9.1f = %.4f  CPU %.2f%%\n", what,
              run.program_s * 1e3, program_min / 1e3, run.program_s * 1e6 / program_min,
              100 * run.program_cpu_s / run.program_s);
  std::printf("  %-6s read    %9.1f ms / minimum %9.1f = %.4f  CPU %.2f%%\n", "",
              run.read_s * 1e3, read_min / 1e3, run.read_s * 1e6 / read_min,
              100 * run.read_cpu_s / run.read_s);
  std::string failures;
  for (int16_t code : run.failures) failures += " " + std::to_string(code);
  std::printf("  %-6s program %s, read %s, %s; failures reported:%s\n", "",
              run.programmed ? "complete" : "FAILED", run.read ? "complete" : "FAILED",
              run.first_difference < 0 ? "read back equal"
                                       : ("first difference at byte " +
                                          std::to_string(run.first_difference)).c_str(),
              failures.empty() ? " none" : failures.c_str());
  std::printf("  %-6s responder: %u frames taken, %u lost to a gap or a wrong check\n", "",
              run.responder.frames, run.responder.broken);
  size_t over_ms = static_cast<size_t>(
      std::count_if(lat.begin(), lat.end(), [](uint32_t us) { return us > 1000; }));
  std::printf("  %-6s echo to next byte (%u samples): median %.0f us, p99 %.0f us, p99.9 %.0f us, "
              "worst %.0f us; %zu over 1 ms\n",
              "", run.responder.samples, p50, p99, p999, worst, over_ms);
  std::printf("  %-6s SCHED_FIFO: program %s, responder %s\n", "",
              run.program_realtime ? "granted" : "refused",
              run.responder.realtime ? "granted" : "refused");
}

}  // namespace

int main(int argc, char** argv) {
  bool idle = true, loaded = true;
  if (argc > 1 && std::string(argv[1]) == "idle") loaded = false;
  if (argc > 1 && std::string(argv[1]) == "loaded") idle = false;
  std::printf("codeplug transfer, %d blocks (%d modes), pty with a responder in another process, "
              "real clock\n",
              kBlocks, kModes);
  std::printf("  targets: ratio <= 1.02; echo to next byte p99.9 < 500 us with every core busy\n");
  if (idle) {
    auto run = std::make_unique<Run>();
    if (RunOnce(*run)) Print("idle", *run);
  }
  if (loaded) {
    std::vector<pid_t> load = StartLoad();
    std::printf("  (%zu spinning processes, one a core)\n", load.size());
    auto run = std::make_unique<Run>();
    bool ok = RunOnce(*run);
    StopLoad(load);
    if (ok) Print("loaded", *run);
  }
  return 0;
}
