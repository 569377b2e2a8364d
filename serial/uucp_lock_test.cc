// The UUCP lock files, through the host's serial OS calls with a lock folder
// of the test's own, and the device backend that takes them before it opens
// a device and gives them back when it lets it go.
#include "serial/uucp_lock.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/exit_guard.h"
#include "serial/lock_holder.h"
#include "serial/serial_port.h"
#include "serial/uart.h"
#include "tests/harness/test_platform.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A PID that no process has: a child's, once it has been reaped.
int DeadPid() {
  pid_t child = fork();
  if (child == 0) std::_Exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<int>(child);
}

struct UucpLockTest : ::testing::Test {
  UucpLockTest() {
    std::string tmpl = (fs::temp_directory_path() / "rpt-lock-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    os = MakeHostSerialOs(dir);
  }
  ~UucpLockTest() override { fs::remove_all(dir); }
  std::string LockPath() const { return dir + "/LCK..ttyUSB0"; }
  void Plant(const std::string& text) const { std::ofstream(LockPath()) << text; }

  std::string dir;
  std::unique_ptr<SerialOs> os;
  UucpLock lock;
  Status held_by;
};

TEST(UucpLockText, NamesTextAndPidsAsTerminalProgramsWriteThem) {
  EXPECT_EQ(UucpLockName("ttyUSB0"), "LCK..ttyUSB0");
  EXPECT_EQ(UucpLockName("pts/3"), "LCK..pts_3");
  EXPECT_EQ(UucpLockText(4242), "      4242\n");
  EXPECT_EQ(UucpLockText(4242).size(), 11u);
  struct Case {
    std::string_view text;
    int pid;
  } cases[] = {
      {"      4242\n", 4242}, {"4242", 4242}, {"4242\n", 4242}, {" 17 \r\n", 17},
      {"", 0},   {"\n", 0},   {"abc\n", 0},   {"42x\n", 0},     {"-5\n", 0},
      {"0\n", 0}, {"4242 7\n", 0}, {std::string_view("\x92\x10\x00\x00", 4), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(UucpLockPid(c.text), c.pid) << c.text;
}

TEST_F(UucpLockTest, AFreeDeviceGetsOurLockWhichGoesAgainAtTheEnd) {
  ASSERT_TRUE((held_by = TakeUucpLock(*os, "ttyUSB0", lock)).ok());
  EXPECT_EQ(lock.path, LockPath());
  EXPECT_EQ(Slurp(LockPath()), UucpLockText(getpid()));
  EXPECT_EQ(fs::status(LockPath()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  // Nothing but the lock is left in the folder: the file was linked into place.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
  ReleaseUucpLock(*os, lock);
  EXPECT_FALSE(fs::exists(LockPath()));
  EXPECT_TRUE(lock.path.empty());
}

TEST_F(UucpLockTest, ALiveHoldersLockRefusesTheDeviceAndNamesIt) {
  // PID 1 always lives.
  Plant(UucpLockText(1));
  EXPECT_FALSE((held_by = TakeUucpLock(*os, "ttyUSB0", lock)).ok());
  EXPECT_EQ(held_by.code(), StatusCode::kBusy);
  EXPECT_EQ(held_by.reason(), InUseText(1, HostProcessName(1)));
  EXPECT_NE(held_by.reason().find("(PID 1)"), std::string::npos);
  EXPECT_TRUE(lock.path.empty());
  EXPECT_EQ(Slurp(LockPath()), UucpLockText(1));  // never touched
}

TEST_F(UucpLockTest, AStaleLockOfAPidGoneIsRemovedAndOursTaken) {
  Plant(UucpLockText(DeadPid()));
  ASSERT_TRUE((held_by = TakeUucpLock(*os, "ttyUSB0", lock)).ok());
  EXPECT_EQ(Slurp(LockPath()), UucpLockText(getpid()));
  ReleaseUucpLock(*os, lock);
}

TEST_F(UucpLockTest, ALockWithoutAPidIsHeldAndNamedByItsFile) {
  for (const char* text : {"", "garbage\n"}) {
    Plant(text);
    EXPECT_FALSE((held_by = TakeUucpLock(*os, "ttyUSB0", lock)).ok()) << text;
    EXPECT_EQ(held_by.reason(), "locked by " + LockPath());
    EXPECT_TRUE(fs::exists(LockPath()));
  }
}

TEST_F(UucpLockTest, OneOfOurOwnIsNotTakenTwiceNorRemovedByTheSecond) {
  Plant(UucpLockText(getpid()));
  ASSERT_TRUE((held_by = TakeUucpLock(*os, "ttyUSB0", lock)).ok());
  EXPECT_TRUE(lock.path.empty());
  ReleaseUucpLock(*os, lock);
  EXPECT_TRUE(fs::exists(LockPath()));
}

TEST_F(UucpLockTest, WithoutAFolderForLocksTheDeviceIsUsedWithoutOne) {
  auto nowhere = MakeHostSerialOs(dir + "/missing");
  EXPECT_TRUE((held_by = TakeUucpLock(*nowhere, "ttyUSB0", lock)).ok());
  EXPECT_TRUE(lock.path.empty());
  auto none = MakeHostSerialOs("");
  EXPECT_TRUE((held_by = TakeUucpLock(*none, "ttyUSB0", lock)).ok());
  EXPECT_TRUE(lock.path.empty());
  // And a device the host cannot name below /dev has no lock to take.
  EXPECT_TRUE((held_by = TakeUucpLock(*os, "", lock)).ok());
  EXPECT_TRUE(lock.path.empty());
}

TEST_F(UucpLockTest, ALockThatChangedHandsIsNotRemovedAtTheEnd) {
  ASSERT_TRUE((held_by = TakeUucpLock(*os, "ttyUSB0", lock)).ok());
  Plant(UucpLockText(1));
  ReleaseUucpLock(*os, lock);
  EXPECT_EQ(Slurp(LockPath()), UucpLockText(1));
}

TEST_F(UucpLockTest, ASignalThatEndsTheProgramRemovesItsLock) {
  EXPECT_EXIT(
      {
        InstallExitGuard();
        UucpLock held;
        if (!TakeUucpLock(*os, "ttyUSB0", held).ok()) std::_Exit(3);
        raise(SIGTERM);
        std::_Exit(7);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_FALSE(fs::exists(LockPath()));
}

// The device backend: the lock comes before the device is opened, so a
// line a terminal program holds never sees DTR move.
struct LockedDeviceTest : UucpLockTest {
  LockedDeviceTest() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
    tp.p.serial.lock_directory = dir;
    tp.p.host.com[0] = slave;
  }
  ~LockedDeviceTest() override {
    if (master >= 0) close(master);
  }
  std::string DeviceLock() const {
    return dir + "/" + UucpLockName(slave.substr(std::string_view("/dev/").size()));
  }
  void OpenLine() {
    PortOut(tp.p, kCom1Base + kUartLcr, 0x83);
    PortOut(tp.p, kCom1Base + kUartData, 0x0C);
    PortOut(tp.p, kCom1Base + kUartLcr, 0x03);
  }
  bool NothingSent() const {
    char b = 0;
    return read(master, &b, 1) < 0 && errno == EAGAIN;
  }

  int master = -1;
  std::string slave;
  TestPlatform tp;
};

TEST_F(LockedDeviceTest, TheBackendKeepsTheLockWhileTheDeviceIsOpen) {
  ASSERT_FALSE(slave.empty());
  OpenLine();
  EXPECT_EQ(SerialLineRefusal(tp.p, 0), "");
  EXPECT_EQ(Slurp(DeviceLock()), UucpLockText(getpid()));
  CloseSerialPorts(tp.p);
  EXPECT_FALSE(fs::exists(DeviceLock()));
}

// A device that goes away (its far end hangs up) is let go, lock and all.
TEST_F(LockedDeviceTest, ADeviceThatWentAwayLeavesNoLockBehind) {
  ASSERT_FALSE(slave.empty());
  OpenLine();
  ASSERT_TRUE(fs::exists(DeviceLock()));
  close(master);
  master = -1;
  SerialWait(tp.p, kCom1Base + kUartLsr, 20000, true);
  PortOut(tp.p, kCom1Base + kUartData, 0x42);
  std::vector<std::string> notices = TakeSerialNotices(tp.p);
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back(), "COM1 = " + slave + ": device went away");
  EXPECT_FALSE(fs::exists(DeviceLock()));
}

TEST_F(LockedDeviceTest, ADeviceATerminalProgramHoldsIsRefusedAndNeverOpened) {
  ASSERT_FALSE(slave.empty());
  fcntl(master, F_SETFL, O_NONBLOCK);
  std::ofstream(DeviceLock()) << UucpLockText(1);
  OpenLine();
  PortOut(tp.p, kCom1Base + kUartData, 0x42);
  EXPECT_EQ(SerialLineRefusal(tp.p, 0),
            "COM1 = " + slave + ": " + InUseText(1, HostProcessName(1)));
  EXPECT_TRUE(NothingSent());
  // Its settings were never touched: still the pty's own, not raw.
  termios t{};
  ASSERT_EQ(tcgetattr(master, &t), 0);
  EXPECT_NE(t.c_lflag & ICANON, 0u);
  CloseSerialPorts(tp.p);
  EXPECT_EQ(Slurp(DeviceLock()), UucpLockText(1));
}

// Exclusive use set by another program stops everyone's open but root's;
// root looks for it and is refused all the same. Without a flock or a lock
// file nothing names the holder.
TEST_F(LockedDeviceTest, ExclusiveUseSetByAnotherProgramRefusesRootToo) {
  ASSERT_FALSE(slave.empty());
  int other = open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(ioctl(other, TIOCEXCL), 0);
  OpenLine();
  EXPECT_EQ(SerialLineRefusal(tp.p, 0), "COM1 = " + slave + ": in use by another program");
  EXPECT_FALSE(fs::exists(DeviceLock()));  // given back with the device
  ioctl(other, TIOCNXCL);
  close(other);
}

}  // namespace
