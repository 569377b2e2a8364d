// rptprog shows HOST.INI's notices before its first menu, a few of them one
// by one and then how many more there are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/programmer.h"
#include "tests/harness/test_platform.h"

namespace {

struct ProgrammerNoticesTest : ::testing::Test {
  TestPlatform tp;
};

// Two runs tell the halves apart: without a key the program stays at the notice, with one key it
// goes on to the menu.
TEST_F(ProgrammerNoticesTest, RptprogShowsTheNoticesBeforeItsFirstMenu) {
  tp.p.host.notices = {"HOST.INI line 2: unknown key FOO ignored"};
  Programmer pg(tp.p);
  // False means the scripted keys ran out while the program still waited for one; none was given
  // here, so it stands at the notice.
  EXPECT_FALSE(RunScript([&] { RunProgrammer(pg); }));
  EXPECT_NE(Text(tp.p, 1, 25, 80).find("unknown key FOO ignored - press a key"), std::string::npos);
  EXPECT_EQ(Text(tp.p, 3, 4, 25), std::string(25, ' '));  // no menu yet

  TestPlatform t;
  t.p.host.notices = tp.p.host.notices;
  Programmer pr(t.p);
  t.terminal.Press({Ch(' ')});
  EXPECT_FALSE(RunScript([&] { RunProgrammer(pr); }));
  EXPECT_EQ(Text(t.p, 3, 4, 25), "Repeater Parameter Menu  ");
  // The key also wipes row 25, so nothing of the notice is left below the menu.
  EXPECT_EQ(Text(t.p, 1, 25, 80), std::string(80, ' '));
}

TEST_F(ProgrammerNoticesTest, ThousandsOfBadLinesCostFourKeysBeforeTheFirstMenu) {
  // Three notices are shown singly and one line sums up the rest: 32768 - 3 = 32765. The total is
  // one more than a signed 16-bit number can hold.
  std::vector<std::string> notices(32768, "HOST.INI line 9: unknown key FOO ignored");
  tp.p.host.notices = notices;
  Programmer pg(tp.p);
  tp.terminal.Press({Ch(' '), Ch(' '), Ch(' ')});
  EXPECT_FALSE(RunScript([&] { RunProgrammer(pg); }));
  EXPECT_NE(Text(tp.p, 1, 25, 80).find(
                "HOST.INI: 32765 more problems not shown (rptctl info lists them) - press a key"),
            std::string::npos)
      << Text(tp.p, 1, 25, 80);

  // Three keys got as far as the summary line, which takes a fourth of its own before the menu
  // comes.
  TestPlatform t;
  t.p.host.notices = notices;
  Programmer pr(t.p);
  t.terminal.Press({Ch(' '), Ch(' '), Ch(' '), Ch(' ')});
  EXPECT_FALSE(RunScript([&] { RunProgrammer(pr); }));
  EXPECT_EQ(Text(t.p, 3, 4, 25), "Repeater Parameter Menu  ");
}

}  // namespace
