// rptctl as a shell script runs it, for the end-to-end tests: the real
// binary in a folder of its own, its exit status and both its outputs, a
// pseudo-terminal as a serial device, and the virtual repeater's memory file.
#ifndef TESTS_E2E_RPTCTL_E2E_FIXTURE_H_
#define TESTS_E2E_RPTCTL_E2E_FIXTURE_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "codeplug/codeplug_image.h"
#include "protocol/bus_protocol.h"
#include "repeater/repeater_memory.h"
#include "tests/e2e/rptprog_session.h"

namespace rptctl_e2e {

namespace fs = std::filesystem;

// Runs a command as the user nobody, who is in no group of the machine's
// devices: what a technician not yet in dialout meets.
inline constexpr const char* kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

// Why a case that needs another user cannot run here, or empty.
inline std::string NoOtherUser() {
  if (geteuid() != 0) return "only root can run a command as another user";
  if (std::system("setpriv --version >/dev/null 2>&1") != 0) return "setpriv is not installed";
  return {};
}

// "in use by e2e_rptctl (PID 4242)": this test, as the system names the
// holder of a flock it took.
inline std::string HeldByThisTest() {
  std::ifstream in("/proc/self/comm");
  std::string comm;
  std::getline(in, comm);
  return "in use by " + comm + " (PID " + std::to_string(getpid()) + ")";
}

// A pseudo-terminal as the serial device; the test is its far end.
struct PtyDevice {
  PtyDevice() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
  }
  ~PtyDevice() {
    if (master >= 0) close(master);
  }
  bool NothingReceived() const {
    char b = 0;
    return read(master, &b, 1) < 0 && errno == EAGAIN;
  }
  int master = -1;
  std::string slave;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

class RptctlE2e : public testing::Test {
 protected:
  // Exit status of rptctl -C dir ARGS, stdin and both outputs away from a
  // terminal; as, a command that runs it as another user.
  int Run(const std::string& args, const std::string& as = "") {
    return Shell(as + Rptctl() + " -C '" + dir + "' " + args);
  }
  // What the last run wrote, the standard output before the error output.
  std::string Out() const { return last.out + last.err; }

  std::string Rptctl() const { return "'" + BuildDir() + "/rptctl'"; }

  // A shell command line as a user types it, its outputs kept apart.
  int Shell(const std::string& line) {
    std::string cmd = "cd '" + dir + "' && " + line + " </dev/null >'" + dir + "/out.txt' 2>'" +
                      dir + "/err.txt'";
    int rc = std::system(cmd.c_str());
    last.code = WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
    last.out = Slurp(dir + "/out.txt");
    last.err = Slurp(dir + "/err.txt");
    return last.code;
  }

  // The same with the standard output closed (">&-" last, so nothing
  // opens it again).
  int ShellOutputClosed(const std::string& line) {
    std::string cmd = "cd '" + dir + "' && " + line + " </dev/null 2>'" + dir + "/err.txt' >&-";
    int rc = std::system(cmd.c_str());
    last.code = WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
    last.out.clear();
    last.err = Slurp(dir + "/err.txt");
    return last.code;
  }

  // rptctl -C dir ARGS, with SIGINT sent once its standard error has said
  // `cue`, as Ctrl+C in a terminal would.
  Outcome InterruptWhen(const std::vector<std::string>& args, const std::string& cue) {
    std::vector<std::string> words = {BuildDir() + "/rptctl", "-C", dir};
    words.insert(words.end(), args.begin(), args.end());
    int err_fd = -1;
    const pid_t pid = StartWithErrorPipe(words, dir + "/out.txt", err_fd);
    EXPECT_GT(pid, 0);
    Outcome o;
    bool sent = false;
    char buf[512];
    for (ssize_t n; (n = ::read(err_fd, buf, sizeof buf)) > 0;) {
      o.err.append(buf, static_cast<size_t>(n));
      if (!sent && o.err.find(cue) != std::string::npos) {
        ::kill(pid, SIGINT);
        sent = true;
      }
    }
    ::close(err_fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = Slurp(dir + "/out.txt");
    EXPECT_TRUE(sent) << o.err;
    return o;
  }

  void WriteHostIni(const std::string& text) { std::ofstream(dir + "/HOST.INI") << text; }
  // The virtual repeater, its factory memory in the folder's file.
  void UseVirtualRepeater() {
    WriteHostIni("COM1 = virtual\nVIRTUAL.MEMORY = repeater.mem\n");
    std::vector<uint8_t> m = FactoryRepeaterMemory();
    std::ofstream(dir + "/repeater.mem", std::ios::binary)
        .write(reinterpret_cast<const char*>(m.data()), static_cast<std::streamsize>(m.size()));
  }
  std::string Memory() const { return Slurp(dir + "/repeater.mem"); }
  void Poke(size_t address, uint8_t value) {
    std::string m = Memory();
    m[address] = static_cast<char>(value);
    std::ofstream(dir + "/repeater.mem", std::ios::binary) << m;
  }
  std::string Codeplug() const {
    std::string m = Memory();
    size_t n = static_cast<uint8_t>(m[kBlockCountBusAddress]);
    return m.substr(kCodeplugBusAddress, (n + 1) * kBlockSize);
  }
  std::vector<std::string> Records() const { return HistoryRecords(dir); }
  // Every line of both outputs fits an 80-column terminal, but for a
  // command that is printed whole to be pasted.
  void ExpectLinesFit(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("rptctl ") == line.find_first_not_of(' ')) continue;
      EXPECT_LE(line.size(), 80u) << line;
    }
  }
  // The line that starts with "rptctl " after its indent.
  static std::string CommandLine(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find_first_not_of(' ');
      if (at != std::string::npos && line.compare(at, 7, "rptctl ") == 0) return line.substr(at);
    }
    return {};
  }

  TempDir temp;
  const std::string& dir = temp.path();
  Outcome last;
};

}  // namespace rptctl_e2e

#endif  // TESTS_E2E_RPTCTL_E2E_FIXTURE_H_
