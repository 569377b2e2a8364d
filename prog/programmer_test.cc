/*
 * Runs the whole program on a test platform with keys scripted beforehand, then reads the screen,
 * the cursor and the count of tones. A run ends when the program returns or when it wants a key
 * and the script has none left, so the last key decides which screen is left to look at. Where a
 * test needs a second start from nothing, it makes a new platform and Programmer, which also sets
 * the tone count back to zero.
 */
#include "prog/programmer.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/harness/test_platform.h"

namespace {

struct ProgrammerTest : ::testing::Test {
  TestPlatform tp;
  // Declared after tp because it is built from tp.p; it is also destroyed first, while the
  // platform still exists.
  std::unique_ptr<Programmer> pg = std::make_unique<Programmer>(tp.p);
  Platform& p = tp.p;
  // True when RunProgrammer returned, false when it was left waiting for a key.
  bool Run() {
    return RunScript([&] { RunProgrammer(*pg); });
  }
};

TEST_F(ProgrammerTest, StartsOnTheMainMenuWithTheDefaultCodeplug) {
  EXPECT_FALSE(Run());
  EXPECT_EQ(Text(p, 3, 4, 25), "Repeater Parameter Menu  ");
  EXPECT_EQ(ModeCount(pg->image), 1);
  EXPECT_EQ(pg->archive.description, "REPEATER");
  EXPECT_FALSE(CursorVisible(p.screen));
}

TEST_F(ProgrammerTest, ExitConfirmedWithF2EndsWithTheCursorShown) {
  tp.terminal.Press({F(10), F(2)});
  EXPECT_TRUE(Run());
  EXPECT_TRUE(pg->exit_requested);
  EXPECT_TRUE(CursorVisible(p.screen));
  EXPECT_EQ(Text(p, 1, 1, 80), std::string(80, ' '));
  EXPECT_EQ(p.tones_started, 1);  // the warning beep
}

// F10 is the last key, so the run stops inside the question and leaves it on the screen. The one
// tone comes with the question, before any answer.
TEST_F(ProgrammerTest, ExitPromptIsShownUntilAKey) {
  tp.terminal.Press({F(10)});
  Run();
  EXPECT_EQ(Text(p, 42, 3, 37), "   Save Repeater codeplug data now   ");
  EXPECT_EQ(Text(p, 42, 4, 37), "    ...  or it will be lost  !       ");
  EXPECT_EQ(Text(p, 42, 5, 37), "      F2-EXIT      F10-ABORT EXIT    ");
  EXPECT_EQ(p.tones_started, 1);
}

TEST_F(ProgrammerTest, AnyKeyButF2CancelsTheExit) {
  // F3 opens a submenu when pressed at the main menu; here the question uses it up, and the main
  // menu's title must still stand.
  for (Key k : {F(10), kEsc, kEnter, Ch('x'), F(3)}) {
    TestPlatform t;
    Programmer pr(t.p);
    t.terminal.Press({F(10), k});
    EXPECT_FALSE(RunScript([&] { RunProgrammer(pr); }));
    EXPECT_FALSE(pr.exit_requested);
    // Rows 4 and 5 survive the redraw: the prompt must have been blanked.
    EXPECT_EQ(Text(t.p, 41, 4, 38), std::string(38, ' ')) << int(k.code);
    // The 38 columns from 41 on take in the whole prompt, columns 42 to 78, and one column to its
    // left.
    EXPECT_EQ(Text(t.p, 41, 5, 38), std::string(38, ' ')) << int(k.code);
    EXPECT_EQ(Text(t.p, 3, 4, 25), "Repeater Parameter Menu  ");
  }
}

TEST_F(ProgrammerTest, FunctionKeysFiveToNineAreRefusedOnMainAndChangeMenus) {
  // F8 is left out because the menu key set maps it. Each refused key sounds one tone.
  tp.terminal.Press({F(5), F(6), F(7), F(9)});
  Run();
  EXPECT_EQ(p.tones_started, 4);
  EXPECT_EQ(Text(p, 44, 5, 36), "     Invalid Key Pressed !          ");
  EXPECT_EQ(Text(p, 3, 4, 25), "Repeater Parameter Menu  ");

  TestPlatform t;
  Programmer pr(t.p);
  t.terminal.Press({F(2), F(5), F(9)});
  RunScript([&] { RunProgrammer(pr); });
  // F2 opens the submenu silently, so only F5 and F9 count.
  EXPECT_EQ(t.p.tones_started, 2);
  EXPECT_EQ(Text(t.p, 3, 4, 25), "Change/Create/View Menu  ");
}

TEST_F(ProgrammerTest, SubMenusOpenAndReturn) {
  struct Case { Key key; const char* title; } cases[] = {
      {F(2), "Change/Create/View Menu  "},
      {F(3), "Get/Save Codeplug Menu   "},
      {F(4), "Program/Read Codeplug Menu"},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    Programmer pr(t.p);
    t.terminal.Press({c.key});
    RunScript([&] { RunProgrammer(pr); });
    // Cut to the 25 columns read, as the Program/Read title has 26 characters.
    EXPECT_EQ(Text(t.p, 3, 4, 25), std::string(c.title).substr(0, 25));
    TestPlatform t2;
    Programmer pr2(t2.p);
    // The first F10 leaves the submenu, the second asks the exit question and F2 confirms it.
    t2.terminal.Press({c.key, F(10), F(10), F(2)});
    EXPECT_TRUE(RunScript([&] { RunProgrammer(pr2); }));
  }
}

TEST_F(ProgrammerTest, ProgramPromptProgramsOnlyOnF2) {
  tp.terminal.Press({F(4), F(2)});
  Run();
  EXPECT_EQ(Text(p, 44, 3, 31), "Press F2 to program repeater   ");
  EXPECT_EQ(Text(p, 44, 5, 31), " F2-PROGRAM   F10-ABORT PROGRAM");
  // The first run was left at the prompt, so this one enters the menu directly with choice 2, the
  // F2 item, and only has to answer.
  tp.terminal.Press({F(10)});
  RunScript([&] { ProgramReadMenu(*pg, 2); });
  EXPECT_EQ(Text(p, 44, 3, 31), std::string(31, ' '));
  EXPECT_EQ(Text(p, 3, 4, 26), "Program/Read Codeplug Menu");
}

TEST_F(ProgrammerTest, F4AndF5OnProgramReadPageOnlyBeep) {
  // The first F4 opens the page; the other two keys are pressed on it and, unlike refused keys on
  // the main menu, bring no alert text.
  tp.terminal.Press({F(4), F(4), F(5)});
  Run();
  EXPECT_EQ(p.tones_started, 2);
  EXPECT_EQ(Text(p, 44, 5, 36), std::string(36, ' '));
  EXPECT_EQ(Text(p, 3, 4, 26), "Program/Read Codeplug Menu");
}

}  // namespace
