#include "platform/startup_checks.h"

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
    std::string tmpl = (fs::temp_directory_path() / "rpt-checks-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    files.current_directory = dir;
  }
  ~StartupChecksTest() override { fs::remove_all(dir); }

  std::string dir;
  FileSystem files;
  HostConfig host;
};

TEST_F(StartupChecksTest, ADevicePathIsJudgedWithoutOpeningIt) {
  std::ofstream(dir + "/plain") << "x";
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
  struct Case {
    DeviceCheck check;
    std::vector<std::string> notices;
  } cases[] = {
      {{DeviceProblem::kNone, ""}, {}},
      {{DeviceProblem::kMissing, "dialout"},
       {"COM1 = /dev/ttyUSB0: no such device - is the adapter plugged in?"}},
      {{DeviceProblem::kNotCharacterDevice, ""}, {"COM1 = /dev/ttyUSB0: not a serial device"}},
      {{DeviceProblem::kNotPermitted, "dialout"},
       {"COM1 = /dev/ttyUSB0: permission denied",
        "Add the user to group dialout and log in again"}},
      {{DeviceProblem::kNotPermitted, "uucp"},
       {"COM1 = /dev/ttyUSB0: permission denied", "Add the user to group uucp and log in again"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> notices = SerialDeviceNotices("COM1", "/dev/ttyUSB0", c.check);
    EXPECT_EQ(notices, c.notices);
    for (const std::string& n : notices) EXPECT_LE(n.size(), 65u) << n;
  }
}

TEST_F(StartupChecksTest, TheDataDirectoryMustBeThereAndWritable) {
  fs::create_directories(dir + "/drive-c/ARCHIVE");
  std::ofstream(dir + "/drive-c/FILE") << "x";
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
    files.faults.open_write_errno = c.write_errno;
    EXPECT_EQ(DataDirectoryNotices(files, host, c.dos), c.notices) << c.dos;
  }
}

}  // namespace
