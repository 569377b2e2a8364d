// What the network's round trip costs rptctl --remote: a read of a 5-block
// codeplug (the factory one, 4 modes) from the virtual repeater on the real
// clock, run in the repeater's folder and run through --remote, the far
// side reached through rsh_standin with each chunk held back DELAY ms on
// its way in either direction (a round trip of 2 x DELAY). The bus stays
// beside the repeater, so the remote run pays the round trip a few times a
// run (the hello, the output's check and its file, the end), never once a
// byte: extra / round trip stays a small number however long the trip.
//   bench_remote_roundtrip [DELAY_MS...]      (0 2 8 50)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_time.h"
#include "repeater/repeater_memory.h"
#include "tests/e2e/launch.h"
#include "tests/e2e/rptprog_session.h"

namespace {

constexpr double kEchoedBytes = 5;

// Runs argv with every stream away from a terminal; its exit status.
int Run(const std::vector<std::string>& argv) { return Launch(argv).code; }

// The frames a trace holds, by trace --stats --json's count.
int TraceFrames(const std::string& rptctl, const std::string& trace) {
  const std::string cmd = "'" + rptctl + "' trace --stats --json '" + trace + "'";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return 0;
  char buf[8192];
  const size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  ::pclose(p);
  buf[n] = '\0';
  const char* at = std::strstr(buf, "\"frames\": ");
  return at != nullptr ? std::atoi(at + 10) : 0;
}

// Seconds a run took; negative when it failed.
double Timed(const std::vector<std::string>& argv) {
  const double start = Seconds();
  const int code = Run(argv);
  const double took = Seconds() - start;
  if (code != 0) std::printf("   (%s ended with status %d)\n", argv.back().c_str(), code);
  return code == 0 ? took : -1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> delays;
  for (int i = 1; i < argc; ++i) delays.push_back(std::atoi(argv[i]));
  if (delays.empty()) delays = {0, 2, 8, 50};
  TempDir temp;
  const std::string far = temp.path() + "/far";
  const std::string near = temp.path() + "/near";
  std::filesystem::create_directory(far);
  std::filesystem::create_directory(near);
  std::ofstream(far + "/HOST.INI") << "COM1 = virtual\nVIRTUAL.MEMORY = repeater.mem\nHISTORY = off\n";
  const std::vector<uint8_t> memory = FactoryRepeaterMemory();
  std::ofstream(far + "/repeater.mem", std::ios::binary)
      .write(reinterpret_cast<const char*>(memory.data()),
             static_cast<std::streamsize>(memory.size()));
  std::ofstream(near + "/HOST.INI") << "HISTORY = off\n";
  const std::string rptctl = BuildDir() + "/rptctl";
  const std::string standin = BuildDir() + "/tests/rsh_standin";

  Run({rptctl, "-C", far, "-q", "--trace", "T.trace", "read", "-o", "L.UDT"});
  const int frames = TraceFrames(rptctl, far + "/T.trace");
  std::printf("rptctl read of a %d-block codeplug (%d frames), virtual repeater, real clock\n",
              kFactoryModeCount + 1, frames);
  std::printf("%-6s %-6s %-8s %-10s %-8s %-11s %s\n", "delay", "trip", "here", "--remote",
              "extra", "extra/trip", "bus across (least)");
  for (int delay : delays) {
    const double here = Timed({rptctl, "-C", far, "-q", "read", "-o", "L.UDT"});
    const double remote =
        Timed({rptctl, "-C", near, "-q", "--remote", "bench:" + far, "--rsh",
               standin + " --delay-ms " + std::to_string(delay), "--remote-rptctl", rptctl,
               "read", "-o", "R.UDT"});
    if (here < 0 || remote < 0) continue;
    const double trip = 2.0 * delay / 1000.0;
    const double extra = remote - here;
    // Each of a frame's five bytes waits for its echo: a round trip each.
    const double across = here + kEchoedBytes * frames * trip;
    char ratio[16] = "-";
    if (delay > 0) std::snprintf(ratio, sizeof ratio, "%.1f", extra / trip);
    std::printf("%-6d %-6.3f %-8.2f %-10.2f %-8.2f %-11s %.2f\n", delay, trip, here, remote,
                extra, ratio, across);
  }
  std::printf("delay: ms each chunk is held back each way; trip, here, --remote, extra: s;\n"
              "bus across: the least a read would take with the bus itself over that network,\n"
              "a round trip for each echoed byte (5 a frame)\n");
  return 0;
}
