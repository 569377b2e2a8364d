// rptprog and rptalign on a line another program holds: the device under
// another program's flock or UUCP lock file, the virtual repeater's memory
// under another program's lock. Each says whose it is where the failed
// open's notice stands, and not one byte goes out (the bus trace shows no
// TX, the device's far end receives nothing, its settings stay).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/rptprog_session.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "in use by e2e_held_line (PID 4242)": this test, or a child it forked, as
// the system names the holder of a lock.
std::string HeldByThisTest(pid_t pid = getpid()) {
  std::string comm = Slurp("/proc/self/comm");
  while (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return "in use by " + comm + " (PID " + std::to_string(pid) + ")";
}

std::string Screen(const PtyTerminal& t) {
  std::string out;
  for (int row = 1; row <= t.rows(); ++row) out += t.RowText(row) + "\n";
  return out;
}

// A pseudo-terminal standing in for the serial device: the test is its far
// end, and holds it as another program would.
struct HeldDevice {
  HeldDevice() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
    if (!slave.empty()) held = open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (held >= 0) tcgetattr(held, &before);
  }
  ~HeldDevice() {
    if (held >= 0) close(held);
    if (master >= 0) close(master);
  }
  // Where a terminal program keeps its lock of this device.
  std::string UucpLockPath() const {
    std::string node = slave.substr(std::string("/dev/").size());
    for (char& c : node) c = c == '/' ? '_' : c;
    return "/run/lock/LCK.." + node;
  }
  // Nothing reached the far end, and the settings are as they were.
  bool Untouched() const {
    char b = 0;
    termios now{};
    return read(master, &b, 1) < 0 && errno == EAGAIN && tcgetattr(held, &now) == 0 &&
           now.c_lflag == before.c_lflag && now.c_cflag == before.c_cflag;
  }
  int master = -1;
  std::string slave;
  int held = -1;
  termios before{};
};

class HeldLineTest : public ::testing::Test {
 protected:
  std::unique_ptr<PtyTerminal> Start(const std::string& program, const std::string& host_ini) {
    std::ofstream(dir_.path() + "/HOST.INI") << host_ini << "TRACE = trace.txt\n";
    auto t = std::make_unique<PtyTerminal>(80, 25);
    EXPECT_TRUE(t->Start(BuildDir() + "/" + program, dir_.path(), {"LC_ALL=C.UTF-8"}));
    EXPECT_TRUE(t->WaitUntil([&] { return t->ScreenContains("F10 - EXIT/Return To Main Menu"); },
                             kScreenTimeoutMs))
        << Screen(*t);
    return t;
  }
  // rptprog's READ: F4, then F3 on the Program/Read page.
  void Read(PtyTerminal& t) {
    t.PressFunctionKey(4);
    ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenContains("F3  -  READ Data"); }, kScreenTimeoutMs))
        << Screen(t);
    t.PressFunctionKey(3);
  }
  bool RowHas(const PtyTerminal& t, int row, const std::string& text) const {
    return t.RowText(row).find(text) != std::string::npos;
  }
  // The bus trace holds the line's open and close, and not one byte sent.
  void NothingSent() {
    std::string trace = Slurp(dir_.path() + "/trace.txt");
    EXPECT_NE(trace.find("OPEN 9600 8N1"), std::string::npos) << trace;
    EXPECT_EQ(trace.find(" TX "), std::string::npos) << trace;
    EXPECT_EQ(trace.find(" DTR 1"), std::string::npos) << trace;
  }
  void Leave(PtyTerminal& t) {
    t.TypeChar(U' ');  // the notice's key
    ASSERT_TRUE(t.WaitUntil([&] { return !RowHas(t, 25, "in use"); }, kScreenTimeoutMs))
        << Screen(t);
  }

  TempDir dir_;
};

TEST_F(HeldLineTest, RptprogNamesTheHolderOfTheDevicesFlockAndSendsNothing) {
  HeldDevice device;
  ASSERT_GE(device.held, 0);
  ASSERT_EQ(flock(device.held, LOCK_EX | LOCK_NB), 0);
  auto t = Start("rptprog", "COM1 = " + device.slave + "\n");
  Read(*t);
  const std::string notice = "COM1 = " + device.slave + ": " + HeldByThisTest();
  ASSERT_TRUE(t->WaitUntil([&] { return RowHas(*t, 25, notice); }, kScreenTimeoutMs)) << Screen(*t);
  EXPECT_TRUE(t->ScreenContains("Press Any Key to Return to Menu")) << Screen(*t);
  EXPECT_FALSE(t->ScreenContains("Power fault")) << Screen(*t);
  EXPECT_FALSE(t->ScreenContains("Serial Bus Failure")) << Screen(*t);
  EXPECT_TRUE(device.Untouched());
  Leave(*t);
  NothingSent();
  // Nothing of rptprog's own lock is left behind.
  EXPECT_FALSE(fs::exists(device.UucpLockPath()));
}

// The lock file is the machine's own, so its holder is a child of the test
// that ends by itself: a test that dies midway leaves a stale lock, which
// the next program removes, and never one that holds the line for good.
TEST_F(HeldLineTest, RptprogHonoursATerminalProgramsUucpLockFile) {
  HeldDevice device;
  ASSERT_FALSE(device.slave.empty());
  const std::string lock = device.UucpLockPath();
  if (access("/run/lock", W_OK) != 0) GTEST_SKIP() << "/run/lock cannot be written by this user";
  pid_t holder = fork();
  if (holder == 0) {
    sleep(60);
    std::_Exit(0);
  }
  ASSERT_GT(holder, 0);
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(holder));
  std::ofstream(lock) << text;
  auto t = Start("rptprog", "COM1 = " + device.slave + "\n");
  Read(*t);
  const std::string notice = "COM1 = " + device.slave + ": " + HeldByThisTest(holder);
  bool shown = t->WaitUntil([&] { return RowHas(*t, 25, notice); }, kScreenTimeoutMs);
  EXPECT_TRUE(shown) << Screen(*t);
  EXPECT_TRUE(device.Untouched());
  EXPECT_EQ(Slurp(lock), text);  // another's, never touched
  fs::remove(lock);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  if (!shown) return;
  Leave(*t);
  NothingSent();
}

TEST_F(HeldLineTest, RptalignNamesTheHolderOfTheMemoryAndSendsNoCommand) {
  const std::string lock_path = dir_.path() + "/repeater.mem.lock";
  int lock = open(lock_path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  auto t = Start("rptalign", "COM1 = virtual\nVIRTUAL.MEMORY = repeater.mem\n");
  t->PressFunctionKey(2);  // the Repeater Alignment menu
  ASSERT_TRUE(t->WaitUntil([&] { return t->ScreenContains("LOW POWER SETTING"); }, kScreenTimeoutMs))
      << Screen(*t);
  t->PressFunctionKey(2);  // low power: its start command
  const std::string notice = "VIRTUAL.MEMORY = repeater.mem: " + HeldByThisTest();
  ASSERT_TRUE(t->WaitUntil([&] { return RowHas(*t, 25, notice); }, kScreenTimeoutMs)) << Screen(*t);
  EXPECT_TRUE(t->ScreenContains("Press Any Key To Continue")) << Screen(*t);
  EXPECT_FALSE(t->ScreenContains("Serial Bus Failure")) << Screen(*t);
  Leave(*t);
  NothingSent();
  EXPECT_FALSE(fs::exists(dir_.path() + "/repeater.mem"));  // nothing written either
  close(lock);
}

}  // namespace
