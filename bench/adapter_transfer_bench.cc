// The 128-mode codeplug (129 blocks) programmed and read back over each
// modelled USB adapter (HOST.INI "COM1 = virtual:KIND"), on the real clock,
// through the serial device code over the model. For each kind: the time,
// the protocol's own minimum, the adapter floor (the minimum plus what the
// model's costs add to the calls the protocol makes, computed below), the
// ratio to that floor and the CPU used. The kinds run side by side, one
// process each, since each sleeps nearly all the time. A benchmark, never a
// test: it ends with status 0 whatever it measured.
//
// The adapter floor of one frame, in microseconds (u = 132 unit, C = 1042
// character, L = a modem-line read, D = a DTR write, G = the report lag of
// a caching adapter, B = the delay of a received byte; an FTDI hands bytes
// over at ticks of T = 1 ms instead):
//   frame without reply, from one check byte's echo to the next:
//     24u poll + D release + (caching: G report + u | max(u - D, 0))
//     + L look + 12u settle (a look inside it) + L look + D claim
//     + E0 first echo + 4 E echoes + 3 looks of 1 us
//   read frame, from the last reply byte to the next:
//     (caching: G - B, the line seen held that much longer)
//     + 12u settle + L look + D claim + E0 + 3 E + R, R from the check byte
//     leaving to the last reply byte at the host: 6C + reply delay + B
//   E = C + B; an FTDI: E = C rounded up to T, E0 = the echo's wait for the
//   next tick from the phase the calls before it leave, R = 6C + delay
//   rounded up to T.
// The protocol's minimum is the same with every cost 0 (the ideal kind).
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_time.h"
#include "bus/bus_driver.h"
#include "bus/bus_report.h"
#include "bus/codeplug_transfer.h"
#include "bus/frame_request.h"
#include "codeplug/codeplug_image.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/serial_adapter.h"
#include "platform/serial_port.h"
#include "repeater/adapter_model.h"
#include "repeater/virtual_backend.h"

namespace {

// The codeplug's modes; a first argument gives fewer, for a quick look.
int g_modes = 128;
int Blocks() { return g_modes + 1; }
int Frames() { return Blocks() * kBlockSize; }
constexpr double kTargetRatio = 1.05;
constexpr double kTargetCpuPercent = 10;
constexpr double kProgramWaitsUs = (500 + 600 + 250) * 1e3;
constexpr double kReadWaitsUs = (500 + 250 + 250 + 250) * 1e3;

struct FrameFloor {
  double write_us;
  double read_us;
};

double RoundUp(double t, double tick) { return std::ceil(t / tick - 1e-9) * tick; }

FrameFloor FloorOf(const AdapterModelCosts& m, double delay_us) {
  const double u = kWaitUnitUs;
  const double c = CharacterTimeUs(kBusLineSettings);
  const double look = kMsrLookUs;
  const double l = static_cast<double>(m.modem_read_us);
  const double d = static_cast<double>(m.dtr_write_us);
  const double b = static_cast<double>(m.in_min_us + m.in_max_us) / 2;
  const double tick = static_cast<double>(m.low_latency_tick_us != 0 ? m.low_latency_tick_us
                                                                       : m.tick_us);
  const AdapterTraits& traits = AdapterOfDriver(m.driver);
  const bool awaits = traits.caches_modem_lines && traits.shows_busy_line;
  const double g = awaits ? static_cast<double>(m.report_lag_us) : 0;

  const double settle = std::max(kSettleUnits * u, l);  // the look before it counts toward it
  const double before_write_tx =
      kTimeoutByte * u + d + (awaits ? g + u : std::max(u - d, 0.0)) + l + settle + l + d;
  const double before_read_tx = (awaits ? std::max(g - b, 0.0) : 0) + settle + l + d;
  auto first_echo = [&](double before) {
    if (tick == 0) return c + b;
    double phase = std::fmod(before, tick);
    return RoundUp(phase + c, tick) - phase;
  };
  const double echo = tick == 0 ? c + b : RoundUp(c, tick);
  const double reply = tick == 0 ? 6 * c + delay_us + b : RoundUp(6 * c + delay_us, tick);
  return {before_write_tx + first_echo(before_write_tx) + 4 * echo + 3 * look,
          before_read_tx + first_echo(before_read_tx) + 3 * echo + reply + 2 * look};
}

struct Row {
  bool ok = false;
  double program_s = 0, program_cpu_s = 0, read_s = 0, read_cpu_s = 0;
  int failure = 0;
  int first_difference = -1;
};

struct FailureReport final : BusReport {
  void TransferFailed(int16_t code) override {
    if (code_ == 0) code_ = code;
  }
  int16_t code_ = 0;
};

Row Measure(const AdapterModelCosts& m) {
  RealClock clock;
  static Platform p;
  p.clock = &clock;
  p.realtime.wanted = true;  // as the programs ask
  p.host.com[0] = "virtual:" + std::string(m.name);
  UseVirtualRepeater(p);
  static BusVariables bus;
  static FailureReport report;
  bus.port = 0x0101;
  bus.report = &report;
  BusRequest(p, bus.result, bus.data, kBusLineAddress, 0, kBusCmdCalibrate, bus.port);
  SerialBackendOf(p, 0);  // the device opened before anything is timed

  static CodeplugImage image;
  EditorState editor;
  InitCodeplugBlocks(image, editor, 0, kLastBlock, 0, kBlockSize - 1);
  image.bytes[kModeCountByte] = static_cast<uint8_t>(g_modes);
  for (int b = 1; b <= g_modes; ++b) ImageByte(image, b, 8) = static_cast<uint8_t>(b % 3);
  ControllerVersion version;

  Row row;
  double t0 = Seconds(), c0 = CpuSeconds();
  bool programmed = RunCodeplugTransfer(p, bus, image, TransferDirection::kProgram, version);
  row.program_s = Seconds() - t0;
  row.program_cpu_s = CpuSeconds() - c0;
  if (!programmed) {
    row.failure = report.code_;
    return row;
  }
  static CodeplugImage back;
  InitCodeplugBlocks(back, editor, 0, kLastBlock, 0, kBlockSize - 1);
  t0 = Seconds();
  c0 = CpuSeconds();
  bool read = RunCodeplugTransfer(p, bus, back, TransferDirection::kRead, version);
  row.read_s = Seconds() - t0;
  row.read_cpu_s = CpuSeconds() - c0;
  row.ok = read;
  auto diff = std::mismatch(image.bytes.begin(), image.bytes.begin() + Frames(), back.bytes.begin());
  if (diff.first != image.bytes.begin() + Frames()) {
    row.first_difference = static_cast<int>(diff.first - image.bytes.begin());
  }
  if (!read) row.failure = report.code_;
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_modes = std::clamp(std::atoi(argv[1]), 1, 128);
  const std::vector<AdapterModelCosts>& models = AdapterModels();
  std::vector<pid_t> children;
  std::vector<int> pipes;
  for (const AdapterModelCosts& m : models) {
    int fds[2];
    if (pipe(fds) != 0) return 0;
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      Row row = Measure(m);
      ssize_t n = write(fds[1], &row, sizeof row);
      _exit(n == static_cast<ssize_t>(sizeof row) ? 0 : 1);
    }
    close(fds[1]);
    children.push_back(pid);
    pipes.push_back(fds[0]);
  }

  const double delay_us = VirtualSettings{}.reply_delay_ms * 1e3;
  const FrameFloor ideal = FloorOf(AdapterModelOf(AdapterModelKind::kIdeal), delay_us);
  std::printf("codeplug transfer, %d blocks (%d modes), over each modelled USB adapter, real clock\n",
              Blocks(), g_modes);
  std::printf("  minimum: program %d frames without reply (%.0f us each) + %.0f ms of waits;\n",
              Frames() + 2, ideal.write_us, kProgramWaitsUs / 1e3);
  std::printf("           read 2 frames without reply + %d read frames (%.0f us each) + %.0f ms\n",
              Frames() + 3, ideal.read_us, kReadWaitsUs / 1e3);
  std::printf("  floor: the same frames at the adapter's cost (see the source), + 2 DTR writes\n");
  std::printf("  %-10s %-8s %10s %10s %10s %6s %6s  %s\n", "adapter", "", "time ms", "minimum",
              "floor", "ratio", "CPU %", "frame floor us (write / read)");
  for (size_t i = 0; i < models.size(); ++i) {
    Row row{};
    ssize_t n = read(pipes[i], &row, sizeof row);
    close(pipes[i]);
    waitpid(children[i], nullptr, 0);
    const AdapterModelCosts& m = models[i];
    FrameFloor f = FloorOf(m, delay_us);
    double line = 2.0 * static_cast<double>(m.dtr_write_us);
    double program_min = (Frames() + 2) * ideal.write_us + kProgramWaitsUs;
    double read_min = 2 * ideal.write_us + (Frames() + 3) * ideal.read_us + kReadWaitsUs;
    double program_floor = (Frames() + 2) * f.write_us + kProgramWaitsUs + line;
    double read_floor = 2 * f.write_us + (Frames() + 3) * f.read_us + kReadWaitsUs + line;
    std::string name(m.name);
    if (n != static_cast<ssize_t>(sizeof row)) {
      std::printf("  %-10s (no figures)\n", name.c_str());
      continue;
    }
    auto print = [&](const char* what, double s, double cpu, double minimum, double floor_us,
                     double frame_us) {
      double ratio = s * 1e6 / floor_us;
      double cpu_percent = 100 * cpu / s;
      std::printf("  %-10s %-8s %10.1f %10.1f %10.1f %6.3f %6.2f  %.0f %s%s\n", name.c_str(), what,
                  s * 1e3, minimum / 1e3, floor_us / 1e3, ratio, cpu_percent, frame_us,
                  ratio <= kTargetRatio ? "" : "RATIO OVER ",
                  cpu_percent < kTargetCpuPercent ? "" : "CPU OVER");
    };
    if (row.failure != 0 && row.read_s == 0) {
      std::printf("  %-10s program fails with result %d after %.1f ms (expected for ftdi-16ms)\n",
                  name.c_str(), row.failure, row.program_s * 1e3);
      continue;
    }
    print("program", row.program_s, row.program_cpu_s, program_min, program_floor, f.write_us);
    print("read", row.read_s, row.read_cpu_s, read_min, read_floor, f.read_us);
    if (row.ok && row.first_difference < 0) {
      std::printf("  %-10s read back equals the programmed codeplug\n", "");
    } else {
      std::printf("  %-10s read %s, first difference at byte %d\n", "",
                  row.ok ? "complete" : "FAILED", row.first_difference);
    }
  }
  std::printf("  targets: ratio to floor <= %.2f, CPU < %.0f%% of one core\n", kTargetRatio,
              kTargetCpuPercent);
  return 0;
}
