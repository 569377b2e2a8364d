// rptctl as a shell script runs it: the real binary in a folder of its own,
// its exit status and its files. Whatever the run leaves behind at its very
// end (ports put back, the memory file written) only shows here.
// The line: every adapter model, a line that cannot be used, a memory or a
// device held by someone else, and what a user without permission is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/rptctl_e2e_fixture.h"

namespace {

using namespace rptctl_e2e;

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

}  // namespace
