/*
 * Runs the notices against a scripted terminal and reads row 25 back from the screen. RunScript
 * returns true when the body finished and false when it was still waiting as the keys ran out, so
 * a false result with a notice on the row shows which notice was being waited on. The last test
 * needs no screen and checks the shortened list alone.
 */
#include "shell/host_notices.h"

#include <gtest/gtest.h>

#include "shell/shell_test_tables.h"
#include "shell/messages.h"
#include "tests/harness/test_platform.h"

namespace {

struct HostNoticesTest : ::testing::Test {
  TestPlatform tp;
  Shell sh{&tp.p, &shell_test::kTables, {}};
  bool Show(const std::vector<std::string>& notices) {
    return RunScript([&] { ShowHostNotices(sh, notices); });
  }
};

TEST_F(HostNoticesTest, WithoutNoticesNothingIsDrawnAndNoKeyAwaited) {
  tp.terminal.Press({Ch('a')});
  EXPECT_TRUE(Show({}));
  EXPECT_EQ(Text(tp.p, 1, 25, 80), std::string(80, ' '));
  // The key is still in the script, which shows that an empty list took none.
  EXPECT_FALSE(tp.terminal.ScriptDone());
}

TEST_F(HostNoticesTest, EachNoticeWaitsForAKeyOfItsOwn) {
  const std::vector<std::string> notices = {"HOST.INI line 3: unknown key FOO ignored",
                                            "HOST.INI line 5: COM2 has no value, ignored"};
  // No key is scripted, so the wait ends on the first notice and leaves it on the row.
  EXPECT_FALSE(Show(notices));
  const std::string first = "HOST.INI line 3: unknown key FOO ignored - press a key";
  // The notice is centred: 54 characters give a start column of 40 - 27 = 13.
  EXPECT_EQ(Text(tp.p, 40 - static_cast<int>(first.size() / 2), 25, static_cast<int>(first.size())), first);
  EXPECT_EQ(AttrAt(tp.p, 20, 25), Attr(kWhite, kBlack));

  TestPlatform t;
  Shell s{&t.p, &shell_test::kTables, {}};
  // F1 arrives as two bytes. Were they taken singly, the second would acknowledge the second
  // notice and the body would finish.
  t.terminal.Press({F(1)});  // an extended key goes as a whole
  EXPECT_FALSE(RunScript([&] { ShowHostNotices(s, notices); }));
  EXPECT_NE(Text(t.p, 1, 25, 80).find("COM2 has no value, ignored - press a key"), std::string::npos);
  EXPECT_FALSE(KeyWaitingNow(t.p));

  TestPlatform u;
  Shell s2{&u.p, &shell_test::kTables, {}};
  // One key more than there are notices; the surplus y must survive for the program that follows.
  u.terminal.Press({Ch('x'), kEnter, Ch('y')});
  EXPECT_TRUE(RunScript([&] { ShowHostNotices(s2, notices); }));
  EXPECT_EQ(Text(u.p, 1, 25, 80), std::string(80, ' '));  // row 25 left blank
  ASSERT_TRUE(KeyPressed(u.p));
  EXPECT_EQ(ReadKeyByte(u.p), 'y');  // only one key per notice was taken
}

TEST_F(HostNoticesTest, ALongNoticeIsCutSoThatTheKeyHintStillShows) {
  Show({std::string(100, 'n')});
  std::string row = Text(tp.p, 1, 25, 80);
  // The hint takes 14 of the 79 columns, leaving 65 for the notice: 20 + 3 dots + 42.
  EXPECT_EQ(row.substr(0, 79), std::string(20, 'n') + "..." + std::string(42, 'n') + " - press a key");

  // A port's long path loses its middle: the port and the reason both stay.
  TestPlatform t;
  Shell s{&t.p, &shell_test::kTables, {}};
  const std::string notice = "COM1 = /srv/" + std::string(80, 'p') + "/ttyS0: no such device";
  EXPECT_FALSE(RunScript([&] { ShowHostNotices(s, {notice}); }));
  row = Text(t.p, 1, 25, 80);
  EXPECT_EQ(row.substr(0, 7), "COM1 = ");
  EXPECT_NE(row.find("/ttyS0: no such device - press a key"), std::string::npos) << row;
}

TEST(HostNoticesToShow, AFewOneByOneThenTheCountOfTheRest) {
  auto numbered = [](size_t n) {
    std::vector<std::string> v;
    for (size_t i = 1; i <= n; ++i) v.push_back("HOST.INI line " + std::to_string(i) + ": bad");
    return v;
  };
  struct Case {
    size_t notices;
    size_t shown;
    std::string last;
  };
  const Case cases[] = {
      {0, 0, ""},
      {1, 1, "HOST.INI line 1: bad"},
      {3, 3, "HOST.INI line 3: bad"},
      {4, 4, "HOST.INI: 1 more problem not shown (rptctl info lists them)"},
      {32768, 4, "HOST.INI: 32765 more problems not shown (rptctl info lists them)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> shown = HostNoticesToShow(numbered(c.notices));
    ASSERT_EQ(shown.size(), c.shown) << c.notices;
    if (c.shown > 0) {
      EXPECT_EQ(shown.back(), c.last) << c.notices;
      // The count is never cut, key hint and all.
      EXPECT_LE(shown.back().size() + kNoticeKeyHint.size(), kMaxScreenText) << c.notices;
    }
    // The last entry is left out, as it was compared above and may be the count. Writing i + 1 <
    // size also keeps an empty list from wrapping the unsigned bound.
    for (size_t i = 0; i + 1 < shown.size() && i < kMaxHostNoticesShown; ++i) {
      EXPECT_EQ(shown[i], numbered(c.notices)[i]);
    }
  }
}

}  // namespace
