/*
 * Holds the start-up checks to tables of cases, each row giving an input and the exact result
 * wanted. The path test looks only at the problem a path yields, while the wording tests fill a
 * DeviceCheck by hand, so no adapter or group need exist on the host for them. The fixture gives
 * the path and data directory tests a temporary folder for real files and folders.
 */
#include "platform/startup_checks.h"
#include "tests/harness/temp_folder.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct StartupChecksTest : ::testing::Test {
  StartupChecksTest() {
    // The drive folder and the empty directory name in the data directory test are relative, so
    // they are looked up from here and not from wherever the test was started.
    files.current_directory = dir;
  }

  // Members are built in the order they are declared, and dir is copied from temp.path, so temp
  // has to stand before it.
  TempFolder temp{"rpt-checks"};
  std::string dir = temp.path;
  FileSystem files;
  HostConfig host;
};

TEST_F(StartupChecksTest, ADevicePathIsJudgedWithoutOpeningIt) {
  // The unnamed stream is closed at the end of the statement, so the file exists before the cases
  // run. As plain is a file, plain/sub fails with ENOTDIR rather than ENOENT, and must still count
  // as missing.
  std::ofstream(dir + "/plain") << "x";
  // virtualx begins like the virtual repeater but goes on without a ':' or '#', so it is an
  // ordinary path, and one that is not there.
  struct Case {
    std::string path;
    DeviceProblem problem;
  } cases[] = {
      {"virtual", DeviceProblem::kNone},
      {"virtual:ftdi", DeviceProblem::kNone},
      {"VIRTUAL", DeviceProblem::kNone},
      {"/dev/null", DeviceProblem::kNone},  // a character device: only opening tells more
      {"/dev/ttyUSB-no-such", DeviceProblem::kMissing},
      {dir + "/plain/sub", DeviceProblem::kMissing},
      {"", DeviceProblem::kMissing},
      {dir + "/plain", DeviceProblem::kNotCharacterDevice},
      {dir, DeviceProblem::kNotCharacterDevice},
      {"virtualx", DeviceProblem::kMissing},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckSerialDevicePath(c.path).problem, c.problem) << c.path;
}

TEST(SerialDeviceNotices, NameTheDeviceAndWhatToDo) {
  using enum DeviceAccessFix;
  const std::string denied = "COM1 = /dev/ttyUSB0: permission denied";
  // The missing device carries a group that its notice must not show. With kUnknown there is no
  // advice to give, so the refusal stands alone.
  struct Case {
    DeviceCheck check;
    std::vector<std::string> notices;
  } cases[] = {
      {{DeviceProblem::kNone, "", kJoinGroup, ""}, {}},
      {{DeviceProblem::kMissing, "dialout", kJoinGroup, ""},
       {"COM1 = /dev/ttyUSB0: no such device - is the adapter plugged in?"}},
      {{DeviceProblem::kNotCharacterDevice, "", kJoinGroup, ""},
       {"COM1 = /dev/ttyUSB0: not a serial device"}},
      {{DeviceProblem::kNotPermitted, "dialout", kJoinGroup, "crw-rw---- root dialout"},
       {denied, "Add the user to group dialout and log in again"}},
      {{DeviceProblem::kNotPermitted, "uucp", kJoinGroup, "crw-rw---- root uucp"},
       {denied, "Add the user to group uucp and log in again"}},
      {{DeviceProblem::kNotPermitted, "dialout", kLogInAgain, "crw-rw---- root dialout"},
       {denied, "The user is in group dialout: log in again to use it"}},
      // Never the root group: only root may use it, and the package's rule
      // is what gives adapters to a group.
      {{DeviceProblem::kNotPermitted, "root", kRootOnly, "crw------- root root"},
       {denied, "Only root may use it: see udev rule 60-rptsuite-serial.rules"}},
      {{DeviceProblem::kNotPermitted, "dialout", kUnknown, "crw-rw---- root dialout"}, {denied}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> notices = SerialDeviceNotices("COM1", "/dev/ttyUSB0", c.check);
    EXPECT_EQ(notices, c.notices);
    for (const std::string& n : notices) {
      // The longest notice here, the one for the missing adapter, has 64 characters, so a device
      // name two longer would already break the limit.
      EXPECT_LE(n.size(), 65u) << n;
      EXPECT_EQ(n.find("group root"), std::string::npos) << n;
    }
  }
}

// rptctl's words for the same checks come from the same table.
TEST(SerialDeviceNotices, RptctlSaysTheSameProblemOnItsLines) {
  using enum DeviceAccessFix;
  // An empty mode leaves out the brackets after "permission denied", and the missing device gets
  // its advice although its fix is kUnknown.
  struct Case {
    DeviceCheck check;
    std::string line;
    std::string note;
    std::string advice;
  } cases[] = {
      {{DeviceProblem::kNone, "", kJoinGroup, ""}, "", "", ""},
      {{DeviceProblem::kMissing, "dialout", kUnknown, ""}, "missing: no such device", "",
       "\n  is the adapter plugged in? (ls /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*)"},
      {{DeviceProblem::kNotCharacterDevice, "", kJoinGroup, ""},
       "not a serial device (not a character device)", "", ""},
      {{DeviceProblem::kNotPermitted, "uucp", kJoinGroup, "crw-rw---- root uucp"},
       "permission denied (crw-rw---- root uucp)", "",
       "\n  join group uucp (sudo adduser \"$USER\" uucp), then log in again"},
      {{DeviceProblem::kNotPermitted, "dialout", kLogInAgain, "crw-rw---- root dialout"},
       "permission denied (crw-rw---- root dialout)", "",
       "\n  you are in group dialout, but this login is not yet: log in again"},
      {{DeviceProblem::kNotPermitted, "root", kRootOnly, "crw------- root root"},
       "permission denied (crw------- root root)", ", only root may use it",
       "\n  only root may use it; plug the adapter in again, so that the package's rule\n  "
       "/usr/lib/udev/rules.d/60-rptsuite-serial.rules gives it to group dialout"},
      {{DeviceProblem::kNotPermitted, "dialout", kUnknown, ""}, "permission denied", "", ""},
      // A group's name is put in as it stands, never read for names of its own.
      {{DeviceProblem::kNotPermitted, "{rule}", kLogInAgain, ""}, "permission denied", "",
       "\n  you are in group {rule}, but this login is not yet: log in again"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceCheckLine(c.check), c.line);
    EXPECT_EQ(DeviceCheckNote(c.check), c.note) << c.line;
    EXPECT_EQ(DeviceCheckAdvice(c.check), c.advice) << c.line;
  }
}

TEST(SerialDeviceAccess, TheFixFollowsTheModeAndTheGroup) {
  using enum DeviceAccessFix;
  constexpr gid_t kDialout = 20;
  // Mode and gid come first: with 0600 or the root group, membership does not help. Only when both
  // group bits (060) are set do member and in_session choose, so 0640 (040) and 0620 (020) end at
  // kRootOnly.
  struct Case {
    mode_t mode;
    gid_t gid;
    bool member;
    bool in_session;
    DeviceAccessFix fix;
  } cases[] = {
      {S_IFCHR | 0660, kDialout, false, false, kJoinGroup},
      {S_IFCHR | 0660, kDialout, true, false, kLogInAgain},
      {S_IFCHR | 0660, kDialout, true, true, kUnknown},  // the mode is not what refuses
      {S_IFCHR | 0600, 0, false, false, kRootOnly},     // crw------- root root
      {S_IFCHR | 0660, 0, false, false, kRootOnly},     // the root group: never joined
      {S_IFCHR | 0600, kDialout, true, false, kRootOnly},  // the group may do nothing
      {S_IFCHR | 0640, kDialout, false, false, kRootOnly},  // read alone is no use
      {S_IFCHR | 0620, kDialout, false, false, kRootOnly},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AccessFixFor(c.mode, c.gid, c.member, c.in_session), c.fix)
        << std::oct << c.mode << std::dec << " gid " << c.gid;
  }
  // Number 0 has the name root as user and as group, while 4242424 is taken to have no name on the
  // host, so the number itself is shown.
  EXPECT_EQ(DeviceModeText(S_IFCHR | 0600, 0, 0), "crw------- root root");
  EXPECT_EQ(DeviceModeText(S_IFCHR | 0660, 0, 4242424), "crw-rw---- root 4242424");
}

TEST_F(StartupChecksTest, TheDataDirectoryMustBeThereAndWritable) {
  fs::create_directories(dir + "/drive-c/ARCHIVE");
  std::ofstream(dir + "/drive-c/FILE") << "x";
  // Drives count from A: as 0, so 2 is C:.
  host.drives[2] = "drive-c";
  struct Case {
    const char* dos;
    int write_errno;
    std::vector<std::string> notices;
  } cases[] = {
      {"C:\\ARCHIVE", 0, {}},
      {"C:", 0, {}},
      {"", 0, {}},
      {"C:\\CODEPLUG", 0, {"Data directory C:\\CODEPLUG does not exist"}},
      {"C:\\FILE", 0, {"Data directory C:\\FILE is not a directory"}},
      {"C:\\ARCHIVE", EACCES, {"Data directory C:\\ARCHIVE cannot be written"}},
      {"", EACCES, {"Data directory (current) cannot be written"}},
  };
  for (const Case& c : cases) {
    // Set on every pass, zero included, so that one case's fault does not reach the next.
    files.faults.open_write_errno = c.write_errno;
    EXPECT_EQ(DataDirectoryNotices(files, host, c.dos), c.notices) << c.dos;
  }
}

}  // namespace
