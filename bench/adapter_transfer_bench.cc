// The 128-mode codeplug (129 blocks) programmed and read back behind each
// modelled USB adapter (HOST.INI "COM1 = virtual:KIND"), paced and whole,
// on the real clock, through the serial device code over the model. For
// each kind and form: the times against the protocol's minimum, the bytes
// the read-back found other than programmed, the CPU used, and the ratio to
// the model's floor (the minimum plus the model's mean cost of each call
// the protocol makes; below). Then each kind's fixed costs of a frame
// without reply, which bound what whole frames can reach: the claim and
// release of the busy line, the look at it after a write, one OUT and one
// IN transfer. Every kind and form runs in a process of its own, side by
// side, since each sleeps nearly all the time. A benchmark, never a test:
// it ends with status 0 whatever it measured.
//
//   bench_adapter_transfer [--modes N] [--models ftdi,cp210x]
//
// Floor of a frame without reply, in us, with the model's mean costs
// (D a DTR write, L a modem-line read, G the report lag of a caching
// adapter, O an OUT transfer, I the way of a received byte to the host,
// its latency-timer tick included):
//   minimum + D claim + D release + (caching: G, else L) look after the
//   write + L the look that ends the settle wait + n (O + I),
// n = 5 paced (each byte waits for its echo), 1 whole. A read frame: the
// minimum + D + L + n (O + I), and on a caching adapter the repeater's
// hold seen G late. The release on a reply's first byte hides behind the
// reply's other bytes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_transfer.h"
#include "platform/clock.h"
#include "serial/serial_port.h"
#include "serial/serial_adapter.h"
#include "serial/serial_port.h"
#include "repeater/adapter_model.h"
#include "repeater/virtual_backend.h"

namespace {

constexpr double kTargetFloorRatio = 1.05;
constexpr double kTargetWholeRatio = 1.40;
constexpr double kTargetCpuPercent = 10;

struct FrameCosts {
  double claim, release, look_after, settle_look, out, in;
  double read_hold;  // a caching adapter sees the repeater's hold late
  double Fixed() const { return claim + release + look_after + out + in; }
};

FrameCosts CostsOf(const AdapterModelCosts& m) {
  const AdapterTraits& traits = AdapterOfDriver(m.driver);
  const bool awaits = traits.caches_modem_lines && traits.shows_busy_line;
  const double tick = static_cast<double>(m.low_latency_tick_us != 0 ? m.low_latency_tick_us : m.tick_us);
  FrameCosts c{};
  c.claim = static_cast<double>(m.dtr_write_us);
  c.release = static_cast<double>(m.dtr_write_us);
  c.look_after = awaits ? static_cast<double>(m.report_lag_us) : static_cast<double>(m.modem_read_us);
  c.settle_look = static_cast<double>(m.modem_read_us);
  c.out = static_cast<double>(m.out_min_us + m.out_max_us) / 2;
  c.in = tick / 2 + static_cast<double>(m.in_min_us + m.in_max_us) / 2 +
         (m.hand_over ? static_cast<double>(kHandOverFloorUs + kHandOverTailUs) : 0);
  c.read_hold = awaits ? std::max(static_cast<double>(m.report_lag_us) - c.in, 0.0) : 0;
  return c;
}

struct Floors {
  double program_us, read_us;
};

Floors FloorOf(const AdapterModelCosts& m, const ProtocolMinimum& min, bool whole) {
  FrameCosts c = CostsOf(m);
  double n = whole ? 1 : 5;
  double write = min.write_frame_us + c.claim + c.release + c.look_after + c.settle_look +
                 n * (c.out + c.in);
  double read = min.read_frame_us + c.claim + c.settle_look + n * (c.out + c.in) + c.read_hold;
  double line = 2 * c.claim;  // DTR lowered at open and at close
  return {(min.frames + 2) * write + kProgramWaitsUs + line,
          2 * write + (min.frames + 3) * read + kReadWaitsUs + line};
}

TransferRun Measure(const AdapterModelCosts& m, FrameForm form, int modes) {
  RealClock clock;
  static BusHost p;
  p.clock = &clock;
  p.realtime.wanted = true;  // as the programs ask
  p.host.com[0] = "virtual:" + std::string(m.name);
  p.host.frames = form;
  UseVirtualRepeater(p);
  static BusVariables bus;
  bus.port = 0x0101;
  BusRequest(p, bus.result, bus.data, kBusLineAddress, 0, kBusCmdCalibrate, bus.port);
  SerialBackendOf(p, 0);  // the device opened before anything is timed
  static CodeplugImage image;
  BenchImage(image, modes, 0);
  return ProgramAndReadBack(p, bus, image, modes + 1);
}

struct Job {
  const AdapterModelCosts* model;
  FrameForm form;
  ChildRun child;
};

bool Wanted(const std::string& list, std::string_view name) {
  if (list.empty()) return true;
  return ("," + list + ",").find("," + std::string(name) + ",") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  const int modes = std::clamp(IntOption(argc, argv, "--modes", 128), 1, 128);
  std::string only;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--models") == 0) only = argv[i + 1];
  }
  std::vector<Job> jobs;
  for (const AdapterModelCosts& m : AdapterModels()) {
    if (!Wanted(only, m.name)) continue;
    for (FrameForm form : {FrameForm::kPaced, FrameForm::kWhole}) {
      jobs.push_back({&m, form, StartChild<TransferRun>([&] { return Measure(m, form, modes); })});
    }
  }

  const ProtocolMinimum min = MinimumFor(modes, VirtualSettings{}.reply_delay_ms * 1e3);
  std::printf("codeplug program and read-back, %d blocks (%d modes), behind each adapter\n",
              min.blocks, modes);
  std::printf("model, paced and whole frames, real clock; minimum: program %.0f ms (a frame\n",
              min.program_us / 1e3);
  std::printf("%.0f us), read %.0f ms (a read frame %.0f us); floor: see the source\n",
              min.write_frame_us, min.read_us / 1e3, min.read_frame_us);
  std::printf("%-9s %-5s %9s %6s %9s %6s %6s %5s %11s\n", "adapter", "form", "program", "x min",
              "read", "x min", "differ", "CPU%", "x floor");
  std::vector<TransferRun> runs(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    bool got = EndChild(jobs[i].child, runs[i]);
    const AdapterModelCosts& m = *jobs[i].model;
    const bool whole = jobs[i].form == FrameForm::kWhole;
    const char* form = whole ? "whole" : "paced";
    std::string name(m.name);
    if (!got) {
      std::printf("%-9s %-5s (no figures)\n", name.c_str(), form);
      continue;
    }
    const TransferRun& r = runs[i];
    if (!r.programmed || !r.read) {
      std::printf("%-9s %-5s fails with result %d after %.1f ms%s\n", name.c_str(), form, r.failure,
                  (r.program_s + r.read_s) * 1e3,
                  m.kind == AdapterModelKind::kFtdi16ms ? " (as it must)" : "");
      continue;
    }
    Floors floor = FloorOf(m, min, whole);
    double cpu = 100 * (r.program_cpu_s + r.read_cpu_s) / (r.program_s + r.read_s);
    double program_x = r.program_s * 1e6 / min.program_us;
    char floors[32];
    std::snprintf(floors, sizeof floors, "%.3f/%.3f", r.program_s * 1e6 / floor.program_us,
                  r.read_s * 1e6 / floor.read_us);
    std::printf("%-9s %-5s %9.0f %6.3f %9.0f %6.3f %6d %5.2f %11s%s%s%s\n", name.c_str(), form,
                r.program_s * 1e3, program_x, r.read_s * 1e3, r.read_s * 1e6 / min.read_us,
                r.differing, cpu, floors,
                r.program_s * 1e6 / floor.program_us <= kTargetFloorRatio ? "" : " FLOOR",
                cpu < kTargetCpuPercent ? "" : " CPU", r.differing == 0 ? "" : " DIFFERS");
  }

  std::printf("\nfixed costs of a frame without reply, mean us (minimum %.0f us):\n",
              min.write_frame_us);
  std::printf("%-9s %6s %7s %5s %5s %5s %6s %8s %7s %9s\n", "adapter", "claim", "release", "look",
              "OUT", "IN", "fixed", "min+fix", "whole", "saved/fr");
  for (size_t i = 0; i + 1 < jobs.size(); i += 2) {
    const AdapterModelCosts& m = *jobs[i].model;
    if (m.kind == AdapterModelKind::kFtdi16ms) continue;
    FrameCosts c = CostsOf(m);
    double fixed_x = (min.write_frame_us + c.Fixed()) / min.write_frame_us;
    const TransferRun& paced = runs[i];
    const TransferRun& whole = runs[i + 1];
    double whole_x = whole.program_s * 1e6 / min.program_us;
    double saved = (paced.program_s - whole.program_s) * 1e6 / (min.frames + 2);
    const char* goal = whole_x <= kTargetWholeRatio ? "" : fixed_x > kTargetWholeRatio ? " (fixed)" : " OVER";
    std::printf("%-9s %6.0f %7.0f %5.0f %5.0f %5.0f %6.0f %8.3f %7.3f %9.0f%s\n",
                std::string(m.name).c_str(), c.claim, c.release, c.look_after, c.out, c.in,
                c.Fixed(), fixed_x, whole_x, saved, goal);
  }
  std::printf("look: after the write (a caching adapter's wait for its report); saved/fr: us a\n");
  std::printf("frame whole frames save, against the echo latency a paced byte pays (OUT + IN)\n");
  std::printf("targets: ratio to floor <= %.2f; whole <= %.2f x min unless min+fix is above\n",
              kTargetFloorRatio, kTargetWholeRatio);
  std::printf("it; CPU < %.0f%% of one core; no byte differs\n", kTargetCpuPercent);
  return 0;
}
