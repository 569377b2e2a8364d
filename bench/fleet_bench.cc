// Several units programmed at once by the real rptctl, on the real clock:
// `rptctl program --yes` (read what the repeater holds, program, read back)
// of one 128-mode codeplug into one unit alone, then into 8 at once (the
// fleet form), each behind its own modelled FTDI adapter (virtual:ftdi#N,
// memory in a file of its own), and again over 8 pseudo-terminals, each
// with a responder in a process of its own (bench/pty_responder.h).
// Printed: the wall time of one unit alone and of all at once, their ratio,
// the CPU each unit used (rptctl's processes together, by unit, against
// the wall time), and whether every unit's memory holds the codeplug
// afterwards, read from the unit's memory file or from its responder (when
// not, how many bytes differ, unit by unit: rptctl's read-back has said so
// too, and ends with status 1).
//
//   bench_fleet [--units N] [--modes M] [--rounds R] [ftdi|pty]
//
// N units at once (8), an M-mode codeplug (128), the fleet R times (1):
// `bench_fleet --units 3 --modes 4` is a check of a minute.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_time.h"
#include "bench/pty_responder.h"
#include "codeplug/codeplug_image.h"
#include "protocol/bus_protocol.h"
#include "tests/e2e/rptprog_session.h"

namespace {

constexpr size_t kArchiveSize = 4304;

enum class Set { kFtdi, kPty };

struct Options {
  int units = 8;
  int modes = 128;
  int rounds = 1;
  bool ftdi = true;
  bool pty = true;
};

struct Outcome {
  bool ran = false;
  int status = -1;
  double wall_s = 0;
  double cpu_s = 0;
  int units = 0;
  int equal = 0;  // units whose memory holds the codeplug
  std::string differing;  // bytes that differ, unit by unit
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The codeplug of `modes` modes, its checksum as programming sends it.
std::string Codeplug(int modes) {
  auto image = std::make_unique<CodeplugImage>();
  InitCodeplugBlocks(*image, 0, kLastBlock, 0, kBlockSize - 1);
  image->bytes[kModeCountByte] = static_cast<uint8_t>(modes);
  for (int b = 1; b <= modes; ++b) ImageByte(*image, b, 8) = static_cast<uint8_t>(b % 5);
  SetChecksum(*image);
  return std::string(image->bytes.begin(), image->bytes.end());
}

// Bytes of the codeplug (blocks 0 to N) that the memory holds otherwise.
int DifferingBytes(const std::string& memory, const std::string& image, int modes) {
  const size_t n = static_cast<size_t>(modes + 1) * kBlockSize;
  if (memory.size() < kCodeplugBusAddress + n) return static_cast<int>(n);
  int differ = 0;
  for (size_t i = 0; i < n; ++i) differ += memory[kCodeplugBusAddress + i] != image[i] ? 1 : 0;
  return differ;
}

// rptctl with args in folder, its outputs into files there; the wall time
// and the CPU of its processes (the units' among them).
int RunRptctl(const std::string& folder, std::vector<std::string> args, Outcome& o) {
  args.insert(args.begin(), {BuildDir() + "/rptctl", "-C", folder});
  const double t0 = Seconds();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    const int out = open((folder + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((folder + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  o.wall_s = Seconds() - t0;
  auto s = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
  };
  o.cpu_s = s(ru.ru_utime) + s(ru.ru_stime);
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return o.status;
}

Outcome RunUnits(Set set, int units, const Options& opt) {
  Outcome o;
  o.units = units;
  TempDir folder;
  const std::string& dir = folder.path();
  std::ofstream(dir + "/HOST.INI") << "COM1 = virtual\nVIRTUAL.MEMORY = unit.mem\n";
  const std::string image = Codeplug(opt.modes);
  std::ofstream(dir + "/NEW.UDT", std::ios::binary)
      << image + std::string(kArchiveSize - image.size(), '\0');
  std::vector<PtyResponder> responders(set == Set::kPty ? static_cast<size_t>(units) : 0);
  std::vector<std::string> args = {"-q", "program", "--yes", "NEW.UDT"};
  for (int n = 1; n <= units; ++n) {
    std::string device = "virtual:ftdi#" + std::to_string(n);
    if (set == Set::kPty) {
      PtyResponder& r = responders[static_cast<size_t>(n - 1)];
      if (!StartResponder(r, {.with_memory = true})) return o;
      device = r.slave;
    }
    args.insert(args.end(), {"--device", device});
  }
  RunRptctl(dir, args, o);
  o.ran = true;
  for (int n = 1; n <= units; ++n) {
    std::string memory;
    if (set == Set::kFtdi) {
      memory = Slurp(dir + "/unit-" + std::to_string(n) + ".mem");
    } else {
      ResponderResult got;
      if (StopResponder(responders[static_cast<size_t>(n - 1)], got))
        memory.assign(got.memory.begin(), got.memory.end());
    }
    const int differ = DifferingBytes(memory, image, opt.modes);
    o.equal += differ == 0 ? 1 : 0;
    o.differing += " " + std::to_string(differ);
  }
  // A read-back that differs is counted above; anything else is shown.
  if (o.status != 0 && o.status != 1) {
    std::printf("  rptctl ended with status %d:\n%s%s", o.status, Slurp(dir + "/out.txt").c_str(),
                Slurp(dir + "/err.txt").c_str());
  }
  return o;
}

double CpuPercent(const Outcome& o) {
  return o.wall_s > 0 ? 100 * o.cpu_s / o.units / o.wall_s : 0;
}

void Measure(Set set, const Options& opt) {
  const char* name = set == Set::kFtdi ? "virtual:ftdi" : "pty+responder";
  const Outcome alone = RunUnits(set, 1, opt);
  if (!alone.ran) {
    std::printf("  %-14s could not be set up\n", name);
    return;
  }
  for (int round = 1; round <= opt.rounds; ++round) {
    const Outcome all = RunUnits(set, opt.units, opt);
    if (!all.ran) {
      std::printf("  %-14s could not be set up\n", name);
      return;
    }
    const double ratio = all.wall_s / alone.wall_s;
    std::printf("  %-14s %8.1f %10.1f %7.3f %s %6.2f %6.2f %s   %d/%d, %d/%d\n", name, alone.wall_s,
                all.wall_s, ratio, ratio <= 1.15 ? "ok " : "OVER", CpuPercent(alone),
                CpuPercent(all), CpuPercent(all) < 5 ? "ok " : "OVER", alone.equal, alone.units,
                all.equal, all.units);
    if (alone.equal < alone.units || all.equal < all.units)
      std::printf("  %-14s bytes that differ after programming: alone%s; at once%s\n", "",
                  alone.differing.c_str(), all.differing.c_str());
    std::fflush(stdout);
  }
}

bool ParseOptions(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    int* value = a == "--units"    ? &opt.units
                 : a == "--modes"  ? &opt.modes
                 : a == "--rounds" ? &opt.rounds
                                   : nullptr;
    if (value != nullptr && i + 1 < argc) {
      *value = std::atoi(argv[++i]);
    } else if (a == "ftdi" || a == "pty") {
      opt.ftdi = a == "ftdi";
      opt.pty = a == "pty";
    } else {
      return false;
    }
  }
  return opt.units >= 1 && opt.modes >= 1 && opt.modes <= 128 && opt.rounds >= 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, opt)) {
    std::printf("usage: bench_fleet [--units N] [--modes 1..128] [--rounds R] [ftdi|pty]\n");
    return 2;
  }
  std::printf(
      "fleet: rptctl program --yes (read, program, read back), %d modes (%d blocks) a "
      "unit,\n  1 unit alone, then %d at once; real clock\n",
      opt.modes, opt.modes + 1, opt.units);
  std::printf("  goals: %d at once within 1.15 x one alone, under 5%% of a core a unit\n",
              opt.units);
  std::printf("  %-14s %8s %10s %7s %4s %6s %6s %4s   %s\n", "units behind", "alone s", "at once s",
              "ratio", "", "CPU%1", "CPU%N", "", "equal 1, N");
  if (opt.ftdi) Measure(Set::kFtdi, opt);
  if (opt.pty) Measure(Set::kPty, opt);
  return 0;
}
