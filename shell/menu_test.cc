/*
 * Draws pages from the test tables and compares text and colours cell by cell, then drives
 * SelectMenu with scripted keys. One Shell serves several draws within a test, so the checks also
 * show that a page leaves nothing of the page before it. As in the key tests, each refused key
 * adds one tone.
 */
#include "shell/menu.h"

#include <gtest/gtest.h>

#include "shell/shell_test_tables.h"
#include "shell/messages.h"
#include "tests/harness/test_platform.h"

namespace {

using namespace shell_test;

struct MenuTest : ::testing::Test {
  TestPlatform tp;
  Shell sh{&tp.p, &kTables, {}};
  Platform& p = tp.p;
};

TEST_F(MenuTest, APageDrawsItsLinesKeyNumbersAndKeyBar) {
  DrawMenuPage(sh, kMainPage);
  for (int i = 0; i < 10; ++i) {
    std::string want(kPages[0].lines[static_cast<size_t>(i)]);
    // Reads one column past the line, so that a stray character after the text would be caught.
    EXPECT_EQ(Text(p, 23, 10 + i, static_cast<int>(want.size()) + 1), want + " ");
    EXPECT_EQ(AttrAt(p, 23, 10 + i), Attr(kLightGray, kBlack));
  }
  EXPECT_EQ(Text(p, 1, 22, 80), kTables.key_number_row);
  EXPECT_EQ(Text(p, 1, 23, 80), kKeyBars[0].row23);
  EXPECT_EQ(Text(p, 1, 24, 80), kKeyBars[0].row24);
  for (int row = 22; row <= 24; ++row) {
    // ASSERT stops at the first wrong cell; otherwise a wrong colour could report up to 240
    // failures.
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(AttrAt(p, col, row), Attr(kBlack, kLightGray));
  }
}

TEST_F(MenuTest, EachPageHasItsOwnKeyBarAndLines) {
  DrawMenuPage(sh, kVersionPage);
  EXPECT_EQ(Text(p, 1, 23, 80), kKeyBars[1].row23);
  EXPECT_EQ(Text(p, 1, 24, 80), std::string(80, ' '));
  EXPECT_EQ(Text(p, 23, 11, 11), "F2  - SEND ");
  EXPECT_EQ(Text(p, 23, 12, 18), "F3  - FETCH       ");  // the longer line before is gone
  DrawMenuPage(sh, kMainPage);
  EXPECT_EQ(Text(p, 23, 12, 18), "F3  - SECOND THING");
}

TEST_F(MenuTest, ControllerVersionOnProgramReadPageOnly) {
  // The first two cases have one zero part each, and either is enough to leave the place blank.
  struct Case { uint8_t major, minor; const char* text; } cases[] = {
      {2, 0, ""}, {0, 7, ""}, {2, 5, "Controller Ver# 2.5"},
      {179, 162, "Controller Ver# 1.0"}, {10, 12, "Controller Ver# 10.12"},
  };
  for (const Case& c : cases) {
    sh.controller_version = {c.major, c.minor};
    DrawMenuPage(sh, kVersionPage);
    std::string want = c.text;
    // Padding to 22 columns makes the comparison cover the blanks as well: "Controller Ver# 2.5"
    // has 19 characters, so 3 blanks must follow.
    want.resize(22, ' ');
    EXPECT_EQ(Text(p, 57, 7, 22), want);
    // Without a version nothing is written there, so no colour is expected.
    if (*c.text) {
      EXPECT_EQ(AttrAt(p, 57, 7), Attr(kWhite, kBlack));
    }
    // The version is still set in sh; only the page decides that it is not drawn.
    DrawMenuPage(sh, kMainPage);
    EXPECT_EQ(Text(p, 57, 7, 22), std::string(22, ' '));
  }
}

TEST_F(MenuTest, SelectMenuReturnsChoices) {
  struct Case { MenuPageNumber page; KeySetNumber key_set; Key key; int16_t choice; } cases[] = {
      {kMainPage, kMenuKeys, F(1), 1}, {kMainPage, kMenuKeys, F(4), 4},
      {kMainPage, kMenuKeys, F(10), 10}, {kVersionPage, kFunctionKeys, F(5), 5},
      {kVersionPage, kFunctionKeys, F(2), 2},
  };
  for (const Case& c : cases) {
    tp.terminal.Press({c.key});
    EXPECT_EQ(SelectMenu(sh, c.page, c.key_set), c.choice);
  }
}

TEST_F(MenuTest, KeysOutsideTheChoicesAreRefusedWithoutRedraw) {
  // F5 and F8 on page 1; 8 and H are known to key set 1 but choose nothing.
  tp.terminal.Press({F(5), F(8), Ch('8'), Ch('h'), kEnter});
  // None of the keys picks an entry, so SelectMenu is still waiting when the script runs out.
  bool returned = RunScript([&] { SelectMenu(sh, kMainPage, kMenuKeys); });
  EXPECT_FALSE(returned);
  // F5 is refused inside ReadCommandKey, the other four by SelectMenu after their codes came back;
  // both ways beep once.
  EXPECT_EQ(p.tones_started, 5);
  EXPECT_EQ(Text(p, 44, 5, 36), "     Invalid Key Pressed !          ");
  EXPECT_EQ(AttrAt(p, 44, 5), Attr(kLightGray, kBlack));
}

TEST_F(MenuTest, LettersOnPageFourWithKeySetTen) {
  tp.terminal.Press({Ch('q'), F(10)});
  EXPECT_EQ(SelectMenu(sh, kVersionPage, kFunctionKeys), kChoiceF10);
  // The letter is not in the function-key set, so it costs one tone before F10 is accepted.
  EXPECT_EQ(p.tones_started, 1);
}

TEST_F(MenuTest, AnAlertBeforeThePageStaysUntilTheFirstKeyErasesItsFirstLetter) {
  ShowAlert(sh, "No help file found-ZN4HELP.DTA");
  DrawMenuPage(sh, kMainPage);
  // Drawing the page leaves the alert area alone, so an alert raised earlier can still be read.
  EXPECT_EQ(Text(p, 44, 5, 30), "No help file found-ZN4HELP.DTA");
  tp.terminal.Press({F(1)});
  EXPECT_EQ(SelectMenu(sh, kMainPage, kMenuKeys), kChoiceF1);
  // F1 is a valid choice, yet the blank is written before the choice is looked up, so the N is
  // gone.
  EXPECT_EQ(Text(p, 44, 5, 30), " o help file found-ZN4HELP.DTA");
}

}  // namespace
