// Bus frames against the virtual repeater on the real clock: how long a run
// of write frames and of read frames takes next to the protocol's own
// minimum, and how much CPU the waiting costs. Prints figures and targets; a
// benchmark, never a test, so it ends with status 0 whatever it measured.
//
// The minimum of one frame, in bus time:
//   write: 12 settle units + 5 character times + 24 units + 1 unit
//   read:  12 settle units + 5 character times + reply delay + 5 character times
// plus the microsecond of each look at the busy line (three for a write
// frame, two for a read); one unit is 132 us, a character 1042 us at 9600
// baud 8N1.
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "bench/bench_time.h"
#include "bus/bus_driver.h"
#include "bus/frame_request.h"
#include "platform/clock.h"
#include "serial/serial_port.h"
#include "serial/serial_port.h"
#include "repeater/virtual_backend.h"

namespace {

constexpr int kWrites = 300;
constexpr int kReads = 300;
constexpr double kTargetRatio = 1.03;
constexpr double kTargetCpuPercent = 10;

struct Figures {
  double elapsed_s;
  double cpu_s;
  int failures;
};

template <typename Fn>
Figures Run(int frames, Fn&& frame) {
  double t0 = Seconds(CLOCK_MONOTONIC);
  double c0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  int failures = 0;
  for (int i = 0; i < frames; ++i) failures += frame(i) != kBusOk;
  return {Seconds(CLOCK_MONOTONIC) - t0, Seconds(CLOCK_PROCESS_CPUTIME_ID) - c0, failures};
}

void Print(const char* what, int frames, const Figures& f, double minimum_s) {
  double ratio = f.elapsed_s / minimum_s;
  double cpu = 100 * f.cpu_s / f.elapsed_s;
  std::printf("%-6s %4d frames  %8.1f ms  minimum %8.1f ms  ratio %.4f (target <= %.2f) %s\n", what,
              frames, f.elapsed_s * 1e3, minimum_s * 1e3, ratio, kTargetRatio,
              ratio <= kTargetRatio ? "ok" : "OVER");
  std::printf("%-6s CPU %7.1f ms = %5.2f%% of one core (target < %.0f%%) %s%s\n", "", f.cpu_s * 1e3,
              cpu, kTargetCpuPercent, cpu < kTargetCpuPercent ? "ok" : "OVER",
              f.failures ? "  (some frames failed)" : "");
}

}  // namespace

int main() {
  RealClock clock;
  static BusHost p;
  p.clock = &clock;
  p.host.com[0] = "virtual";
  UseVirtualRepeater(p);
  uint16_t result = 0;
  uint16_t port = 0x0101;
  static BusData data;
  BusRequest(p, result, data, 0x8000, 0, kBusCmdCalibrate, port);
  BusRequest(p, result, data, 0x8000, 0, kBusCmdOpen, port);

  const double unit = kWaitUnitUs * 1e-6;
  const double character = CharacterTimeUs(kBusLineSettings) * 1e-6;
  const double look = kMsrLookUs * 1e-6;
  const double delay = VirtualSettingsOf(p).reply_delay_ms * 1e-3;
  const double write_min = (kSettleUnits + kTimeoutByte + 1) * unit + 5 * character + 3 * look;
  const double read_min = kSettleUnits * unit + 10 * character + delay + 2 * look;

  Figures writes = Run(kWrites, [&](int i) {
    result = 0;
    data.data[0] = static_cast<uint8_t>(i);
    BusRequest(p, result, data, static_cast<uint16_t>(0x2000 + i), 0, kBusCmdWrite, port);
    return result;
  });
  Figures reads = Run(kReads, [&](int i) {
    result = 0;
    BusRequest(p, result, data, static_cast<uint16_t>(0x2000 + i), 0, kBusCmdRead, port);
    return result;
  });
  BusRequest(p, result, data, 0x8000, 0, kBusCmdClose, port);

  std::printf("bus frames, virtual repeater, real clock (unit %u us, character %u us)\n",
              kWaitUnitUs, CharacterTimeUs(kBusLineSettings));
  Print("write", kWrites, writes, kWrites * write_min);
  Print("read", kReads, reads, kReads * read_min);
  return 0;
}
