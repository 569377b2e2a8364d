// For rptinst's tests: a folder of the test's own to lay out, and the built
// rptinst run on it through the shell with its outputs caught.
#ifndef INSTALLER_RPTINST_TEST_FIXTURE_H_
#define INSTALLER_RPTINST_TEST_FIXTURE_H_

#include <stdlib.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/install_file.h"
#include "tests/harness/line_width.h"
#include "tests/harness/test_dirs.h"
#include "tests/harness/temp_folder.h"

struct RptinstTest : ::testing::Test {
  void SetUp() override {
    tool = BuildDir() + "/rptinst";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << tool << " is not built";
    dir = temp.path;
    folder = dir + "/site";
    std::filesystem::create_directory(folder);
  }

  // Runs a command line (paths are the test's own); its exit status, with
  // what it printed in out and err.
  int Run(const std::string& args) {
    std::string cmd = args + " >'" + dir + "/out' 2>'" + dir + "/err'";
    int status = std::system(cmd.c_str());
    out = Slurp(dir + "/out");
    err = Slurp(dir + "/err");
    // Whatever a run says, it says in lines that fit the terminal; tests look
    // for a message whole, as it was before it was wrapped.
    ExpectLinesFit(out, args);
    ExpectLinesFit(err, args);
    err = Unwrapped(err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int Rptinst(const std::string& args) { return Run("'" + tool + "' " + args); }
  InstallRecord Install() const {
    std::string bytes = Slurp(folder + "/INSTALL.DTA");
    EXPECT_EQ(bytes.size(), kInstallRecordSize);
    InstallBytes b{};
    for (size_t i = 0; i < b.size() && i < bytes.size(); ++i) b[i] = static_cast<uint8_t>(bytes[i]);
    return DecodeInstallRecord(b);
  }

  TempFolder temp{"rpt-rptinst"};
  std::string tool, dir, folder, out, err;
};

#endif  // INSTALLER_RPTINST_TEST_FIXTURE_H_
