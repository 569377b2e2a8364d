#include "shell/menu.h"

#include <gtest/gtest.h>

#include "prog/programmer_tables.h"
#include "shell/messages.h"
#include "tests/harness/test_platform.h"

namespace {

struct MenuTest : ::testing::Test {
  TestPlatform tp;
  Shell sh{&tp.p, &kProgrammerTables, {}};
  Platform& p = tp.p;
};

TEST_F(MenuTest, MainMenuPage) {
  DrawMenuPage(sh, kPageMain);
  const char* lines[] = {
      "F1  - HELP", "F2  - CHANGE/CREATE/VIEW Repeater Codeplug Data",
      "F3  - GET/SAVE Repeater Codeplug From/To Data File",
      "F4  - PROGRAM/READ Repeater Data From/To Codeplug", "F5  -", "F6  -", "F7  -", "F8  -",
      "F9  -", "F10 - EXIT/Return To Main Menu"};
  for (int i = 0; i < 10; ++i) {
    std::string want = lines[i];
    EXPECT_EQ(Text(p, 23, 10 + i, static_cast<int>(want.size()) + 1), want + " ");
    EXPECT_EQ(AttrAt(p, 23, 10 + i), Attr(kLightGray, kBlack));
  }
  EXPECT_EQ(Text(p, 1, 22, 80),
            "   F1      F2      F3      F4      F5      F6      F7      F8      F9     F10   ");
  EXPECT_EQ(Text(p, 1, 23, 80),
            "  HELP   CHANGE   GET     READ                                          RETURN  ");
  EXPECT_EQ(Text(p, 1, 24, 80),
            "          VIEW    SAVE    PROG                                          TO MAIN ");
  for (int row = 22; row <= 24; ++row) {
    for (int col = 1; col <= 80; ++col) ASSERT_EQ(AttrAt(p, col, row), Attr(kBlack, kLightGray));
  }
  EXPECT_EQ(Text(p, 3, 4, 25), "Repeater Parameter Menu  ");
}

TEST_F(MenuTest, KeyBarLabelsOfTheSubPages) {
  struct Case { MenuPageNumber page; const char* row23; const char* row24; } cases[] = {
      {kPageChange, "  HELP   GLOBAL MODEWIDE SUPERMODE                                       RETURN ",
       "          MENU    MENU     MENU                                          TO REP "},
      {kPageGetSave, "  HELP    GET     SAVE   RENAME  DELETE                                  RETURN ",
       "          FILE    FILE    FILE    FILE                                   TO REP "},
      {kPageProgramRead, "  HELP   PROGRAM  READ                                                   RETURN ",
       "           FILE   FILE                                                   TO REP "},
  };
  for (const Case& c : cases) {
    DrawMenuPage(sh, c.page);
    EXPECT_EQ(Text(p, 1, 23, 80), c.row23);
    EXPECT_EQ(Text(p, 1, 24, 80), c.row24);
  }
  DrawMenuPage(sh, kPageChange);
  EXPECT_EQ(Text(p, 23, 11, 44), "F2  - CHANGE/CREATE/VIEW  Global Parameters ");
  DrawMenuPage(sh, kPageGetSave);
  EXPECT_EQ(Text(p, 23, 14, 29), "F5  -  DELETE An Archive File");
}

TEST_F(MenuTest, ControllerVersionOnProgramReadPageOnly) {
  struct Case { uint8_t major, minor; const char* text; } cases[] = {
      {2, 0, ""}, {0, 7, ""}, {2, 5, "Controller Ver# 2.5"},
      {179, 162, "Controller Ver# 1.0"}, {10, 12, "Controller Ver# 10.12"},
  };
  for (const Case& c : cases) {
    sh.controller_version = {c.major, c.minor};
    DrawMenuPage(sh, kPageProgramRead);
    std::string want = c.text;
    want.resize(22, ' ');
    EXPECT_EQ(Text(p, 57, 7, 22), want);
    if (*c.text) {
      EXPECT_EQ(AttrAt(p, 57, 7), Attr(kWhite, kBlack));
    }
    DrawMenuPage(sh, kPageMain);
    EXPECT_EQ(Text(p, 57, 7, 22), std::string(22, ' '));
  }
}

TEST_F(MenuTest, SelectMenuReturnsChoices) {
  struct Case { MenuPageNumber page; KeySetNumber key_set; Key key; int16_t choice; } cases[] = {
      {kPageMain, kKeySetMenu, F(1), 1}, {kPageMain, kKeySetMenu, F(4), 4},
      {kPageMain, kKeySetMenu, F(10), 10}, {kPageGetSave, kKeySetFunctions, F(5), 5},
      {kPageProgramRead, kKeySetFunctions, F(2), 2},
  };
  for (const Case& c : cases) {
    tp.terminal.Press({c.key});
    EXPECT_EQ(SelectMenu(sh, c.page, c.key_set), c.choice);
  }
}

TEST_F(MenuTest, KeysOutsideTheChoicesAreRefusedWithoutRedraw) {
  // F5 and F8 on page 1; 8 and H are known to key set 1 but choose nothing.
  tp.terminal.Press({F(5), F(8), Ch('8'), Ch('h'), kEnter});
  bool returned = RunScript([&] { SelectMenu(sh, kPageMain, kKeySetMenu); });
  EXPECT_FALSE(returned);
  EXPECT_EQ(p.tones_started, 5);
  EXPECT_EQ(Text(p, 44, 5, 36), "     Invalid Key Pressed !          ");
  EXPECT_EQ(AttrAt(p, 44, 5), Attr(kLightGray, kBlack));
}

TEST_F(MenuTest, LettersOnPageFourWithKeySetTen) {
  tp.terminal.Press({Ch('q'), F(10)});
  EXPECT_EQ(SelectMenu(sh, kPageProgramRead, kKeySetFunctions), kChoiceF10);
  EXPECT_EQ(p.tones_started, 1);
}

TEST_F(MenuTest, AnAlertBeforeThePageStaysUntilTheFirstKeyErasesItsFirstLetter) {
  ShowAlert(sh, "No help file found-ZN4HELP.DTA");
  DrawMenuPage(sh, kPageMain);
  EXPECT_EQ(Text(p, 44, 5, 30), "No help file found-ZN4HELP.DTA");
  tp.terminal.Press({F(1)});
  EXPECT_EQ(SelectMenu(sh, kPageMain, kKeySetMenu), kChoiceF1);
  EXPECT_EQ(Text(p, 44, 5, 30), " o help file found-ZN4HELP.DTA");
}

}  // namespace
