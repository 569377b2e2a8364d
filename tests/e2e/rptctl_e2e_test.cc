// rptctl as a shell script runs it: the real binary in a folder of its own,
// its exit status and its files. Whatever the run leaves behind at its very
// end (ports put back, the memory file written) only shows here.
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

namespace fs = std::filesystem;

namespace {

// Runs a command as the user nobody, who is in no group of the machine's
// devices: what a technician not yet in dialout meets.
constexpr const char* kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";

// Why a case that needs another user cannot run here, or empty.
std::string NoOtherUser() {
  if (geteuid() != 0) return "only root can run a command as another user";
  if (std::system("setpriv --version >/dev/null 2>&1") != 0) return "setpriv is not installed";
  return {};
}

// "in use by e2e_rptctl (PID 4242)": this test, as the system names the
// holder of a flock it took.
std::string HeldByThisTest() {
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

std::string Slurp(const std::string& path) {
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

// Every adapter model the line can stand behind, as the last thing a run
// does: the ports are put back before the program ends, never after. The
// runs are on the real clock, so the whole codeplug goes over one of them.
TEST_F(RptctlE2e, EveryModelledAdapterAnswersAndTheRunEndsCleanly) {
  for (const char* kind : {"virtual", "virtual:ideal", "virtual:ftdi", "virtual:cp210x",
                           "virtual:pl2303", "virtual:ch341", "virtual:cdc-acm"}) {
    SCOPED_TRACE(kind);
    WriteHostIni(std::string("COM1 = ") + kind + "\nVIRTUAL.MEMORY = repeater.mem\n");
    EXPECT_EQ(Run("-q probe"), 0);
  }
  WriteHostIni("COM1 = virtual:pl2303\nVIRTUAL.MEMORY = repeater.mem\nHISTORY = off\n");
  ASSERT_EQ(Run("-q read -o R.UDT"), 0);
  EXPECT_EQ(fs::file_size(dir + "/R.UDT"), 4304u);
}

TEST_F(RptctlE2e, TheDefaultLatencyTimerEndsInABusFailureThatNamesIt) {
  WriteHostIni("COM1 = virtual:ftdi-16ms\n");
  EXPECT_EQ(Run("probe"), 3);
  EXPECT_NE(Out().find("latency timer"), std::string::npos) << Out();
}

// Exit status 4: the line could not be used at all, and nothing was sent.
TEST_F(RptctlE2e, ALineThatCannotBeUsedEndsWithStatusFourAndSendsNothing) {
  EXPECT_EQ(Run("--device /nonexistent/ttyUSB9 probe"), 4);
  EXPECT_NE(Out().find("COM1 = /nonexistent/ttyUSB9: missing"), std::string::npos) << Out();

  std::ofstream(dir + "/plain") << "x";
  EXPECT_EQ(Run("--device '" + dir + "/plain' probe"), 4);
  EXPECT_NE(Out().find("not a serial device"), std::string::npos) << Out();

  // Held by another program's flock: root is stopped too, and told whose.
  PtyDevice device;
  ASSERT_FALSE(device.slave.empty());
  int holder = open(device.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Run("--device " + device.slave + " probe"), 4);
  EXPECT_EQ(Out(), "rptctl: COM1 = " + device.slave + ": " + HeldByThisTest() +
                       "\n  the line could not be used, so nothing was sent: the repeater was not "
                       "asked\n");
  EXPECT_EQ(Run("--device " + device.slave + " read -o R.UDT"), 4);
  EXPECT_NE(Out().find("nothing was sent: nothing was written"), std::string::npos) << Out();
  EXPECT_FALSE(fs::exists(dir + "/R.UDT"));
  EXPECT_TRUE(device.NothingReceived());
  flock(holder, LOCK_UN);

  // Exclusive use set by another program: root's open passes it, root
  // looks for it.
  ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
  EXPECT_EQ(Run("--device " + device.slave + " probe"), 4);
  EXPECT_NE(Out().find(device.slave + ": in use by another program"), std::string::npos) << Out();
  EXPECT_TRUE(device.NothingReceived());
  ioctl(holder, TIOCNXCL);
  close(holder);

  // A bus failure on a line that could be used stays 3.
  WriteHostIni("COM1 = virtual\nVIRTUAL.POWER = off\n");
  EXPECT_EQ(Run("probe"), 3);
}

// The virtual repeater's memory held by another program is refused as a
// held device is, never as "no echo"; a lock any reader can take on the
// memory file itself stops nobody.
TEST_F(RptctlE2e, AHeldMemoryIsNamedAndAReadersLockStopsNobody) {
  WriteHostIni("COM1 = virtual\nVIRTUAL.MEMORY = repeater.mem\nHISTORY = off\n");
  std::ofstream(dir + "/repeater.mem", std::ios::binary) << std::string(65536, '\xff');

  int reader = open((dir + "/repeater.mem").c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(flock(reader, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Run("probe"), 0) << Out();
  close(reader);

  int lock = open((dir + "/repeater.mem.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(Run("probe"), 4);
  EXPECT_NE(Out().find("rptctl: VIRTUAL.MEMORY = repeater.mem: " + HeldByThisTest()),
            std::string::npos)
      << Out();
  EXPECT_EQ(Out().find("no echo"), std::string::npos) << Out();
  EXPECT_EQ(Run("read -o R.UDT"), 4);
  EXPECT_FALSE(fs::exists(dir + "/R.UDT"));
  close(lock);
}

// The issue's own case: another user, who may only read the memory file,
// locks it; root's rptctl goes on. That user cannot make the lock file in a
// folder that is not theirs either.
TEST_F(RptctlE2e, AnotherUsersLockOnTheMemoryFileStopsNobody) {
  if (std::string why = NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  WriteHostIni("COM1 = virtual\nVIRTUAL.MEMORY = repeater.mem\nHISTORY = off\n");
  std::ofstream(dir + "/repeater.mem", std::ios::binary) << std::string(65536, '\xff');
  ::chmod((dir + "/repeater.mem").c_str(), 0644);
  const std::string hold = std::string(kAsNobody) + "flock -n '" + dir +
                           "/repeater.mem' sh -c 'echo $$; exec sleep 30'";
  FILE* holder = popen(hold.c_str(), "r");
  ASSERT_NE(holder, nullptr);
  int pid = 0;
  ASSERT_EQ(std::fscanf(holder, "%d", &pid), 1) << "nobody could not lock the memory file";
  EXPECT_EQ(Run("probe"), 0) << Out();
  EXPECT_NE(std::system((std::string(kAsNobody) + "flock -n '" + dir +
                         "/repeater.mem.lock' true 2>/dev/null")
                            .c_str()),
            0);
  kill(pid, SIGTERM);
  pclose(holder);
}

// Permission advice for a technician not in the device's group: the group
// to join when it may use the device, and for a device only root may use
// the package's udev rule; never the root group.
TEST_F(RptctlE2e, APermissionDeniedSaysWhatWouldLetTheUserIn) {
  if (std::string why = NoOtherUser(); !why.empty()) GTEST_SKIP() << why;
  PtyDevice device;
  ASSERT_FALSE(device.slave.empty());
  ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
  WriteHostIni("COM1 = virtual\n");
  struct Case {
    mode_t mode;
    gid_t group;
    std::string says;
  } cases[] = {
      {0660, 20,
       "permission denied (crw-rw---- root dialout)\n  join group dialout (sudo adduser "
       "\"$USER\" dialout), then log in again\n"},
      {0600, 0,
       "permission denied (crw------- root root)\n  only root may use it; plug the adapter in "
       "again, so that the package's rule\n  /usr/lib/udev/rules.d/60-rptsuite-serial.rules "
       "gives it to group dialout\n"},
      {0660, 0, "permission denied (crw-rw---- root root)\n  only root may use it;"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(::chown(device.slave.c_str(), 0, c.group), 0);
    ASSERT_EQ(::chmod(device.slave.c_str(), c.mode), 0);
    EXPECT_EQ(Run("--device " + device.slave + " probe", kAsNobody), 4) << Out();
    EXPECT_NE(Out().find("COM1 = " + device.slave + ": " + c.says), std::string::npos) << Out();
    EXPECT_EQ(Out().find("group root"), std::string::npos) << Out();
    std::istringstream lines(Out());
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
  EXPECT_TRUE(device.NothingReceived());
}

// A text form whose count and [[mode]] tables disagree is refused with both
// numbers and the count's line; what export writes always agrees.
TEST_F(RptctlE2e, ACountThatDisagreesWithTheModesIsRefused) {
  std::ofstream(dir + "/shop.toml") << "[global]\nmodes_enabled = 4\n[[mode]]\nnumber = 1\n"
                                       "name = \"SITE A\"\n[[mode]]\nnumber = 2\n";
  EXPECT_EQ(Run("import shop.toml -o SHOP.UDT"), 2);
  EXPECT_NE(last.err.find("shop.toml:2: modes_enabled: is 4, but the file has 2 [[mode]]"),
            std::string::npos)
      << last.err;
  EXPECT_FALSE(fs::exists(dir + "/SHOP.UDT"));
  ExpectLinesFit(last.err);
  std::ofstream(dir + "/shop.toml") << "[global]\nmodes_enabled = 2\n[[mode]]\nnumber = 1\n"
                                       "name = \"SITE A\"\n[[mode]]\nnumber = 2\n";
  ASSERT_EQ(Run("import shop.toml -o SHOP.UDT"), 0) << last.err;
  ASSERT_EQ(Run("export SHOP.UDT"), 0);
  EXPECT_NE(last.out.find("\nmodes_enabled = 2 "), std::string::npos) << last.out;
  size_t tables = 0;
  for (size_t at = last.out.find("\n[[mode]]\n"); at != std::string::npos;
       at = last.out.find("\n[[mode]]\n", at + 1))
    ++tables;
  EXPECT_EQ(tables, 2u);
}

// The technician's day: read, change, look at the changes without writing,
// program and stop it halfway, paste the line it prints, and the repeater
// holds what it held before; then verify and the history.
TEST_F(RptctlE2e, AnInterruptedProgramIsUndoneByTheLineItPrints) {
  UseVirtualRepeater();
  ASSERT_EQ(Run("-q read -o R.UDT"), 0) << last.err;
  const std::string held = Codeplug();
  std::string changed = Slurp(dir + "/R.UDT");
  changed[kBlockSize + 0] = 'Z';           // mode 1's name
  changed[4 * kBlockSize + 8] ^= 1;        // mode 4: Repeat Enable
  std::ofstream(dir + "/NEW.UDT", std::ios::binary) << changed;

  EXPECT_EQ(Run("program --dry-run NEW.UDT"), 1) << last.err;
  EXPECT_EQ(last.out.substr(0, 44), "Changes (repeater on COM1 -> file NEW.UDT):\n");
  EXPECT_NE(last.out.find("  Mode 1 name: \"RPT 1\" -> \"ZPT 1\"\n"), std::string::npos) << last.out;
  EXPECT_EQ(Codeplug(), held) << "a dry run writes nothing";
  EXPECT_EQ(Records().size(), 1u) << "and keeps nothing";

  Outcome o = InterruptWhen({"program", "--yes", "NEW.UDT"}, "Programming block 2 of");
  EXPECT_EQ(o.code, 130) << o.err;
  EXPECT_NE(Codeplug(), held);
  const std::string restore = CommandLine(o.err);
  ASSERT_EQ(restore.rfind("rptctl -C " + dir + " restore history/", 0), 0u) << o.err;
  ExpectLinesFit(o.err);
  // Pasted into a shell as printed, with the program on the PATH.
  ASSERT_EQ(Shell("PATH='" + BuildDir() + "':\"$PATH\" " + restore + " --yes"), 0) << last.err;
  EXPECT_EQ(Codeplug(), held);

  const size_t records = Records().size();
  EXPECT_EQ(Run("verify R.UDT"), 0) << last.err;
  EXPECT_EQ(Records().size(), records) << "a verify that matches keeps nothing";
  Poke(kCodeplugBusAddress + 2 * kBlockSize + 7, 'X');
  EXPECT_EQ(Run("verify R.UDT"), 1);
  EXPECT_EQ(last.out, "Differences (file R.UDT -> repeater on COM1):\n"
                      "  Mode 2 name: \"TALKARND\" -> \"TALKARNX\"\n");
  EXPECT_EQ(Records().size(), records + 1) << "one that differs keeps what it read";

  ASSERT_EQ(Run("history"), 0);
  std::vector<std::string> lines;
  std::istringstream in(last.out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u * 6u) << last.out;
  const char* newest_first[] = {"verify   differs", "restore  verified", "restore  before",
                                "program  interrupted", "program  before", "read     read"};
  size_t row = 0;
  for (const char* what : newest_first) {
    EXPECT_NE(lines[row].find("  " + std::string(what) + " "), std::string::npos)
        << row << ": " << lines[row];
    row += 2;
  }
  ExpectLinesFit(last.out);
}

// verify and diff both see a difference of one byte: the last of a mode's
// name, one in block 0 that no page shows, the last of the last block.
TEST_F(RptctlE2e, OneByteAnywhereIsADifferenceToVerifyAndDiff) {
  UseVirtualRepeater();
  ASSERT_EQ(Run("-q read -o R.UDT"), 0) << last.err;
  const std::string memory = Memory();
  const std::string archive = Slurp(dir + "/R.UDT");
  const int last_block = static_cast<uint8_t>(archive[kModeCountByte]);
  for (size_t offset : {size_t{2 * kBlockSize + kModeNameLength - 1}, size_t{9},
                        static_cast<size_t>(last_block * kBlockSize + kBlockSize - 1)}) {
    SCOPED_TRACE(offset);
    std::string b = archive;
    b[offset] = static_cast<char>(b[offset] ^ 0x04);
    std::ofstream(dir + "/B.UDT", std::ios::binary) << b;
    EXPECT_EQ(Run("diff R.UDT B.UDT"), 1);
    EXPECT_NE(last.out, "");
    std::string m = memory;
    m[kCodeplugBusAddress + offset] = static_cast<char>(m[kCodeplugBusAddress + offset] ^ 0x04);
    std::ofstream(dir + "/repeater.mem", std::ios::binary) << m;
    EXPECT_EQ(Run("-q verify R.UDT"), 1);
    EXPECT_EQ(last.out.rfind("Differences (file R.UDT -> repeater on COM1):\n", 0), 0u) << last.out;
  }
}

// With the standard output closed the answer would go nowhere: refused
// before the repeater is touched. Into a file it still goes.
TEST_F(RptctlE2e, AClosedStandardOutputIsRefusedBeforeTheRepeaterIsRead) {
  UseVirtualRepeater();
  ASSERT_EQ(ShellOutputClosed(Rptctl() + " read --trace t.txt"), 2);
  EXPECT_NE(last.err.find("rptctl: the standard output is closed, so read could not give its"),
            std::string::npos)
      << last.err;
  EXPECT_FALSE(fs::exists(dir + "/t.txt")) << "the line was never opened";
  EXPECT_FALSE(fs::exists(dir + "/history"));
  ASSERT_EQ(ShellOutputClosed(Rptctl() + " -q read -o R.UDT"), 0) << last.err;
  EXPECT_EQ(fs::file_size(dir + "/R.UDT"), 4304u);
}

TEST_F(RptctlE2e, AnArchiveRptprogWillNotListIsWarnedOfOnce) {
  std::ofstream(dir + "/a.toml") << "[global]\ncloakwire = \"Enabled\"\n";
  ASSERT_EQ(Run("import a.toml -o site-a.udt"), 0) << last.err;
  const std::string warning = "rptctl: warning: rptprog will not list site-a.udt";
  ASSERT_NE(last.err.find(warning), std::string::npos) << last.err;
  EXPECT_EQ(last.err.find(warning, last.err.find(warning) + 1), std::string::npos);
  ExpectLinesFit(last.err);
  ASSERT_EQ(Run("import a.toml -o SITEA.UDT"), 0);
  EXPECT_EQ(last.err.find("will not list"), std::string::npos) << last.err;
}

// trace --stats names the slowest frame by the trace line it began on, and
// --json gives the same figures and the same exit status as the text.
TEST_F(RptctlE2e, TraceStatsNameTheSlowestFramesLineAndJsonAnswersTheSame) {
  UseVirtualRepeater();
  ASSERT_EQ(Run("-q probe --trace t.txt"), 0);
  ASSERT_EQ(Run("trace --stats t.txt"), 0);
  const size_t at = last.out.find(", trace line ");
  ASSERT_NE(at, std::string::npos) << last.out;
  const int line = std::atoi(last.out.c_str() + at + 13);
  std::vector<std::string> trace;
  std::istringstream in(Slurp(dir + "/t.txt"));
  for (std::string l; std::getline(in, l);) trace.push_back(l);
  ASSERT_GT(line, 1);
  ASSERT_LE(line, static_cast<int>(trace.size()));
  EXPECT_NE(trace[static_cast<size_t>(line - 1)].find(" DTR 1"), std::string::npos);

  using Json = nlohmann::ordered_json;
  ASSERT_EQ(Run("trace --stats --json t.txt"), 0);
  Json stats = Json::parse(last.out, nullptr, false);
  ASSERT_FALSE(stats.is_discarded()) << last.out;
  EXPECT_EQ(stats["slowest"]["line"], line);
  EXPECT_EQ(stats["reads"], 2);

  struct JsonCase {
    std::string args;
    int code;
    const char* key;
  } cases[] = {
      {"info --json", 0, "device"},       {"probe --json", 0, "controller_version"},
      {"history --json", 0, "records"},   {"diff t.txt t.txt --json", 2, nullptr},
  };
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Run(c.args), c.code) << last.err;
    if (c.key == nullptr) {
      EXPECT_EQ(last.out, "");
      continue;
    }
    Json doc = Json::parse(last.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << last.out;
    EXPECT_TRUE(doc.contains(c.key)) << last.out;
  }
  WriteHostIni("COM1 = virtual\nVIRTUAL.POWER = off\n");
  EXPECT_EQ(Run("probe --json"), 3);
  Json dead = Json::parse(last.out, nullptr, false);
  ASSERT_FALSE(dead.is_discarded()) << last.out;
  EXPECT_EQ(dead["answers"], false);
}

}  // namespace
