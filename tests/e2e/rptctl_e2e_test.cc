// rptctl as a shell script runs it: the real binary in a folder of its own,
// its exit status and its files. Whatever the run leaves behind at its very
// end (ports put back, the memory file written) only shows here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/rptprog_session.h"

namespace fs = std::filesystem;

namespace {

class RptctlE2e : public testing::Test {
 protected:
  // Exit status of rptctl -C dir ARGS, stdin and both outputs away from a terminal.
  int Run(const std::string& args) {
    std::string cmd = "'" + BuildDir() + "/rptctl' -C '" + dir + "' " + args +
                      " </dev/null >'" + dir + "/out.txt' 2>&1";
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
  }
  void WriteHostIni(const std::string& text) { std::ofstream(dir + "/HOST.INI") << text; }

  TempDir temp;
  const std::string& dir = temp.path();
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
  std::ifstream in(dir + "/out.txt");
  std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(out.find("latency timer"), std::string::npos) << out;
}

}  // namespace
