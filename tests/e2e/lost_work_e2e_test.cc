// rptprog whose virtual repeater cannot keep what was programmed: told after
// the transfer, and once more on the terminal after the program has put it
// back, with exit status 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <memory>
#include <string>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/rptprog_session.h"

namespace {

TEST(LostWork, AMemoryThatCannotBeWrittenBackEndsTheRunWithStatusOne) {
  TempDir dir;
  std::ofstream(dir.path() + "/HOST.INI") << "COM1 = virtual\nVIRTUAL.MEMORY = ro.mem\n";
  // The file is filled while it can still be written; mode 0444 then leaves it readable, so that
  // loading it works and writing it back is what gets refused.
  std::ofstream(dir.path() + "/ro.mem", std::ios::binary) << std::string(65536, '\0');
  ::chmod((dir.path() + "/ro.mem").c_str(), 0444);
  auto t = std::make_unique<PtyTerminal>(80, 25);
  ASSERT_TRUE(t->Start(RptprogPath(), dir.path(), {"LC_ALL=C.UTF-8"}));
  ASSERT_TRUE(t->WaitUntil([&] { return MainMenuShown(*t); }, kScreenTimeoutMs));
  t->PressFunctionKey(4);
  ASSERT_TRUE(t->WaitUntil([&] { return t->ScreenContains("Program/Read"); }, kScreenTimeoutMs));
  t->PressFunctionKey(2);
  // The two presses go out with no wait between them; the next wait is for what both lead to.
  t->PressFunctionKey(2);
  ASSERT_TRUE(t->WaitUntil([&] { return t->ScreenContains("cannot write: read-only - press a key"); },
                           kScreenTimeoutMs));
  t->TypeChar(U' ');
  // The notice has to be gone before F10 is sent, or that key could be taken as the answer to it.
  ASSERT_TRUE(t->WaitUntil([&] { return !t->ScreenContains("press a key"); }, kScreenTimeoutMs));
  t->PressFunctionKey(10);
  ASSERT_TRUE(t->WaitUntil([&] { return MainMenuShown(*t); }, kScreenTimeoutMs));
  t->PressFunctionKey(10);
  ASSERT_TRUE(t->WaitUntil([&] { return ExitPromptShown(*t); }, kScreenTimeoutMs));
  t->PressFunctionKey(2);
  // The exit status exists only once the process has been reaped, so this wait comes before
  // status() is read.
  ASSERT_TRUE(t->WaitExit(kScreenTimeoutMs));
  ASSERT_TRUE(WIFEXITED(t->status())) << t->status();
  EXPECT_EQ(WEXITSTATUS(t->status()), 1);
  // With the alternate screen left, the text looked for next must stand on the normal screen.
  EXPECT_FALSE(t->alt_screen());
  EXPECT_TRUE(t->ScreenContains("rptprog: VIRTUAL.MEMORY = ro.mem: cannot write: read-only"));
}

}  // namespace
