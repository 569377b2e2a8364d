// A full 128-mode codeplug (129 blocks) programmed into the virtual repeater
// and read back, on the real clock, through ProgramCodeplug and ReadCodeplug
// as rptprog runs them. For each direction it prints the elapsed time next
// to the protocol's own minimum for the same frames and waits, their ratio,
// the CPU used (getrusage), and whether every block counter reached the
// terminal while the transfer ran. A benchmark, never a test: it ends with
// status 0 whatever it measured.
//
// The protocol's minimum is that of bench/bench_transfer.h.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_time.h"
#include "bench/bench_transfer.h"
#include "bus/bus_driver.h"
#include "bus/frame_request.h"
#include "codeplug/codeplug_image.h"
#include "platform/clock.h"
#include "shell/platform.h"
#include "serial/serial_port.h"
#include "console/terminal.h"
#include "serial/uart.h"
#include "prog/programmer_tables.h"
#include "prog/transfer_screen.h"
#include "repeater/virtual_backend.h"

namespace {

constexpr int kModes = 128;
constexpr int kBlocks = kModes + 1;
constexpr int kFrames = kBlocks * kBlockSize;
constexpr double kTargetRatio = 1.03;
constexpr double kTargetCpuPercent = 10;

// Keeps, for each time the screen reached it, when that was and what the
// block counter said.
class WatchingTerminal final : public Terminal {
 public:
  explicit WatchingTerminal(Clock& clock) : clock_(clock) {}
  void Present(const Screen& s) override {
    times_us.push_back(clock_.NowMicros());
    counters.push_back(RowText(s, kCounterRow, kCounterColumn, 25));
  }
  void PollInput(Keyboard&, int) override {}
  void Bell() override {}
  void Forget() {
    times_us.clear();
    counters.clear();
  }

  std::vector<uint64_t> times_us;
  std::vector<std::string> counters;

 private:
  Clock& clock_;
};

struct Figures {
  double elapsed_s = 0;
  double cpu_s = 0;
  int counters_seen = 0;      // distinct block counters the terminal was shown
  double longest_gap_ms = 0;  // between two presents, once the blocks began
  int presents = 0;
};

template <typename Fn>
Figures Measure(WatchingTerminal& term, Fn&& transfer) {
  term.Forget();
  double t0 = Seconds(CLOCK_MONOTONIC);
  double c0 = CpuSeconds();
  transfer();
  Figures f;
  f.elapsed_s = Seconds(CLOCK_MONOTONIC) - t0;
  f.cpu_s = CpuSeconds() - c0;
  f.presents = static_cast<int>(term.times_us.size());
  std::string last;
  size_t first_block = term.counters.size();
  for (size_t i = 0; i < term.counters.size(); ++i) {
    const std::string& c = term.counters[i];
    if (c.find("Block") == std::string::npos) continue;
    first_block = std::min(first_block, i);
    if (c != last) ++f.counters_seen;
    last = c;
  }
  for (size_t i = first_block + 1; i < term.times_us.size(); ++i) {
    f.longest_gap_ms = std::max(f.longest_gap_ms,
                                static_cast<double>(term.times_us[i] - term.times_us[i - 1]) / 1e3);
  }
  return f;
}

void Print(const char* what, const Figures& f, double minimum_s, double block_ms) {
  double ratio = f.elapsed_s / minimum_s;
  double cpu = 100 * f.cpu_s / f.elapsed_s;
  std::printf("%-8s elapsed %9.1f ms  minimum %9.1f ms  ratio %.4f (target <= %.2f) %s\n", what,
              f.elapsed_s * 1e3, minimum_s * 1e3, ratio, kTargetRatio,
              ratio <= kTargetRatio ? "ok" : "OVER");
  std::printf("%-8s CPU %9.1f ms = %5.2f%% of one core (target < %.0f%%) %s\n", "", f.cpu_s * 1e3,
              cpu, kTargetCpuPercent, cpu < kTargetCpuPercent ? "ok" : "OVER");
  std::printf(
      "%-8s screen: %d presents, block counters shown %d of %d, longest gap %.0f ms (a block "
      "takes %.0f ms) %s\n",
      "", f.presents, f.counters_seen, kBlocks, f.longest_gap_ms, block_ms,
      f.counters_seen == kBlocks ? "ok" : "MISSED");
}

}  // namespace

int main() {
  RealClock clock;
  WatchingTerminal terminal(clock);
  static Platform p;
  p.clock = &clock;
  p.terminal = &terminal;
  p.host.com[0] = "virtual";
  UseVirtualRepeater(p);
  Shell sh{&p, &kProgrammerTables, {}};
  static BusVariables bus;
  bus.port = 0x0101;
  BusRequest(p, bus.result, bus.data, kBusLineAddress, 0, kBusCmdCalibrate, bus.port);

  static CodeplugImage image;
  InitCodeplugBlocks(image, 0, kLastBlock, 0, kBlockSize - 1);
  image.bytes[kModeCountByte] = kModes;
  for (int b = 1; b <= kModes; ++b) ImageByte(image, b, 8) = static_cast<uint8_t>(b % 3);

  const double char_us = CharacterTimeUs(kBusLineSettings);
  const double look_us = kMsrLookUs;
  const double delay_us = VirtualSettingsOf(p).reply_delay_ms * 1e3;
  const ProtocolMinimum min = MinimumFor(kModes, delay_us);
  const double plain_us = min.write_frame_us;
  const double read_us = min.read_frame_us;
  const double program_min_s = min.program_us * 1e-6;
  const double read_min_s = min.read_us * 1e-6;

  std::printf("codeplug transfer, %d blocks (%d modes), virtual repeater, real clock\n", kBlocks,
              kModes);
  std::printf(
      "  unit %u us, character %.0f us (10 bits at 9600 baud), reply delay %.0f us, look %.0f us\n",
      kWaitUnitUs, char_us, delay_us, look_us);
  std::printf("  frame without reply %.0f us = (12 + 24 + 1) units + 5 characters + 3 looks\n",
              plain_us);
  std::printf("  read frame          %.0f us = 12 units + 10 characters + reply delay + 2 looks\n",
              read_us);
  std::printf("  program minimum = %d frames without reply + %.0f ms of waits\n", kFrames + 2,
              kProgramWaitsUs / 1e3);
  std::printf("  read minimum    = 2 frames without reply + %d read frames + %.0f ms of waits\n",
              kFrames + 3, kReadWaitsUs / 1e3);

  Figures program = Measure(terminal, [&] { ProgramCodeplug(sh, bus, image); });
  static CodeplugImage read_back;
  InitCodeplugBlocks(read_back, 0, kLastBlock, 0, kBlockSize - 1);
  Figures read = Measure(terminal, [&] { ReadCodeplug(sh, bus, read_back); });

  bool same =
      std::equal(image.bytes.begin(), image.bytes.begin() + kFrames, read_back.bytes.begin());
  Print("program", program, program_min_s, kBlockSize * plain_us / 1e3);
  Print("read", read, read_min_s, kBlockSize * read_us / 1e3);
  std::printf("  read back %s the programmed codeplug; controller version %d.%d\n",
              same ? "equals" : "DIFFERS FROM", sh.controller_version.major,
              sh.controller_version.minor);
  return 0;
}
