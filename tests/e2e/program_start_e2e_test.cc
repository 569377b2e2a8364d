// How rptprog and rptalign start in a terminal: --help and --version print
// and end, any other argument gets the one-line usage, and a standard output
// that is not the terminal is refused before the screen is touched.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/rptprog_session.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct StartCase {
  const char* program;
  std::string args;     // as the shell takes them, after the program
  int status;
  std::string on_screen;  // a line the terminal shows afterwards
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.program << " " << c.args; }

class ProgramStartTest : public ::testing::TestWithParam<StartCase> {
 protected:
  // The program run in an 80 x 24 terminal through a script of the test's,
  // which may redirect what the case needs.
  std::unique_ptr<PtyTerminal> Run(const std::string& command) {
    const std::string script = dir_.path() + "/start.sh";
    std::ofstream(script) << "#!/bin/sh\nexec " << command << "\n";
    ::chmod(script.c_str(), 0755);
    std::ofstream(dir_.path() + "/HOST.INI") << "COM1 = virtual\n";
    auto t = std::make_unique<PtyTerminal>(80, 24);
    EXPECT_TRUE(t->Start(script, dir_.path(), {"LC_ALL=C.UTF-8"}));
    EXPECT_TRUE(t->WaitExit(kScreenTimeoutMs)) << "still running";
    return t;
  }
  std::string Path(const char* program) const { return "'" + BuildDir() + "/" + program + "'"; }

  TempDir dir_;
};

TEST_P(ProgramStartTest, PrintsAndEndsWithoutTouchingTheScreen) {
  const StartCase& c = GetParam();
  auto t = Run(Path(c.program) + " " + c.args);
  ASSERT_TRUE(WIFEXITED(t->status())) << t->status();
  EXPECT_EQ(WEXITSTATUS(t->status()), c.status);
  EXPECT_TRUE(t->ScreenContains(c.on_screen)) << t->RowText(1) << "\n" << t->RowText(2);
  EXPECT_FALSE(t->alt_screen());
  EXPECT_TRUE(t->cursor_visible());
  for (int row = 1; row <= t->rows(); ++row) EXPECT_LE(t->RowText(row).size(), 80u);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ProgramStartTest,
    ::testing::Values(
        StartCase{"rptprog", "--help", 0, "Usage: rptprog [--help | --version]"},
        StartCase{"rptprog", "--help", 0, "  --version  show the version and exit"},
        StartCase{"rptalign", "--help", 0, "rptalign, the service alignment program of the"},
        StartCase{"rptprog", "--version", 0, "rptprog " RPT_VERSION},
        StartCase{"rptalign", "--version", 0, "rptalign " RPT_VERSION},
        StartCase{"rptprog", "-h", 2,
                  "rptprog: unknown argument \"-h\"; usage: rptprog [--help | --version]"},
        StartCase{"rptalign", "COM2", 2,
                  "rptalign: unknown argument \"COM2\"; usage: rptalign [--help | --version]"},
        StartCase{"rptprog", "--help extra", 2, "rptprog: unknown argument \"extra\"; usage:"},
        StartCase{"rptprog", "--help=yes", 2, "unknown argument \"--help=yes\""}),
    [](const ::testing::TestParamInfo<StartCase>& p) { return "Case" + std::to_string(p.index); });

// `rptprog > log`: the keys would come from the terminal but the screen go
// to the file. Refused as a start without a terminal on standard input is,
// with nothing written to the file.
TEST(ProgramStartOutput, AStandardOutputThatIsNoTerminalIsRefusedAtOnce) {
  for (const char* program : {"rptprog", "rptalign"}) {
    TempDir dir;
    const std::string script = dir.path() + "/start.sh";
    std::ofstream(script) << "#!/bin/sh\nexec '" << BuildDir() << "/" << program << "' >log\n";
    ::chmod(script.c_str(), 0755);
    std::ofstream(dir.path() + "/HOST.INI") << "COM1 = virtual\n";
    PtyTerminal t(80, 24);
    ASSERT_TRUE(t.Start(script, dir.path(), {"LC_ALL=C.UTF-8"}));
    ASSERT_TRUE(t.WaitExit(kScreenTimeoutMs)) << program << " still running";
    ASSERT_TRUE(WIFEXITED(t.status())) << program;
    EXPECT_EQ(WEXITSTATUS(t.status()), 1) << program;
    const std::string want = std::string(program) + ": standard output is not a terminal; run " +
                             program + " in a terminal window.";
    EXPECT_TRUE(t.ScreenContains(want)) << t.RowText(1);
    EXPECT_EQ(Slurp(dir.path() + "/log"), "") << program;
    EXPECT_FALSE(t.alt_screen());
  }
}

}  // namespace
