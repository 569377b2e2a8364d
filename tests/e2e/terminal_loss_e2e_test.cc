// rptprog without a terminal to read: refused when standard input is none,
// and ended, with everything put back, when its terminal hangs up, even
// under nohup.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/rptprog_session.h"

namespace {

// Runs rptprog with standard input that is no terminal, then in a pseudo-terminal that hangs up,
// and judges it from outside by its wait status and output files. Each run works in a temporary
// folder of its own, so the files read back come from that run alone.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TerminalLoss, AStandardInputThatIsNoTerminalIsRefusedAtOnce) {
  TempDir dir;
  for (const char* input : {"/dev/null", "pipe"}) {
    std::string redirect = std::string(input) == "pipe" ? "true |" : "";
    // The cd comes first in the same shell, so out and err land in the test's folder; a pipeline's
    // status is that of its last command, here rptprog.
    std::string cmd = "cd '" + dir.path() + "' && " + redirect + " '" + RptprogPath() + "'" +
                      (redirect.empty() ? " </dev/null" : "") + " >out 2>err";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << input;
    EXPECT_EQ(WEXITSTATUS(status), 1) << input;
    EXPECT_EQ(Slurp(dir.path() + "/err"),
              "rptprog: standard input is not a terminal; start rptprog in a terminal window.\n")
        << input;
    EXPECT_EQ(Slurp(dir.path() + "/out"), "") << input;  // the screen was never touched
  }
}

class TerminalHangUpTest : public ::testing::TestWithParam<bool> {};

TEST_P(TerminalHangUpTest, EndsTheProgramAsSighupDoes) {
  const bool nohup = GetParam();
  TempDir dir;
  std::string program = RptprogPath();
  if (nohup) {
    // SIGHUP ignored, as nohup leaves it: the hang-up alone must end it.
    program = dir.path() + "/nohup-rptprog";
    // The temporary stream closes the script at the end of this statement, before it is run. An
    // ignored signal stays ignored across exec, which also keeps the process id, so the status
    // collected later is rptprog's own.
    std::ofstream(program) << "#!/bin/sh\ntrap '' HUP\nexec '" << RptprogPath() << "'\n";
    ::chmod(program.c_str(), 0755);
  }
  auto t = std::make_unique<PtyTerminal>(80, 25);
  ASSERT_TRUE(t->Start(program, dir.path(), {"LC_ALL=C.UTF-8"}));
  ASSERT_TRUE(t->WaitUntil([&] { return MainMenuShown(*t); }, kScreenTimeoutMs));
  t->HangUp();
  ASSERT_TRUE(t->WaitExit(kScreenTimeoutMs)) << "still running after its terminal hung up";
  // Death by SIGHUP needs its default action, so even the run that started with it ignored must
  // have restored that.
  ASSERT_TRUE(WIFSIGNALED(t->status())) << "status " << t->status();
  EXPECT_EQ(WTERMSIG(t->status()), SIGHUP);
}

INSTANTIATE_TEST_SUITE_P(Ways, TerminalHangUpTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "SighupIgnored" : "SighupDefault");
                         });

}  // namespace
