// Ctrl+C wherever rptprog is: the exit question over the screen as it
// stands; F10 or Esc puts everything back, edits included.
#include <gtest/gtest.h>

#include "prog/edit_loop.h"
#include "prog/editor_test_fixture.h"
#include "prog/programmer.h"
#include "prog/programmer_tables.h"
#include "shell/keys.h"

namespace {

constexpr Key kCtrlC = Ch('\x03');

struct InterruptTest : EditorFixture {
  // The Global page's loop after the keys, until it waits for another.
  void EditGlobalPage(std::initializer_list<Key> keys) {
    Open(kGlobalPage);
    for (Key k : keys) tp.terminal.Press({k});
    RunScript([&] { RunEditLoop(e); });
  }
  bool ExitQuestionShown() const {
    return Text(p, 42, 5, 37) == "      F2-EXIT      F10-ABORT EXIT    ";
  }
};

// A second editor of its own, to compare with.
struct OtherEditor : InterruptTest {
  void TestBody() override {}
};

TEST_F(InterruptTest, CtrlCOnAnEditorPageAsksTheExitQuestion) {
  ImageByte(im, 0, kFrequencyRangeByte) = 1;
  EditGlobalPage({kUp, kCtrlC});
  EXPECT_TRUE(ExitQuestionShown()) << Text(p, 42, 5, 37);
  EXPECT_EQ(Text(p, 42, 3, 37), "   Save Repeater codeplug data now   ");
}

TEST_F(InterruptTest, F10OrEscAfterCtrlCLeavesEveryEditAndTheScreenAsTheyWere) {
  for (Key back : {F(10), kEsc}) {
    OtherEditor plain;  // the same edit without Ctrl+C
    ImageByte(plain.im, 0, kFrequencyRangeByte) = 1;
    plain.EditGlobalPage({kUp, kDown, kUp});

    OtherEditor asked;
    ImageByte(asked.im, 0, kFrequencyRangeByte) = 1;
    // Keys typed at the question that are not its own change nothing.
    asked.EditGlobalPage({kUp, kDown, kCtrlC, F(3), Ch('x'), back, kUp});
    EXPECT_FALSE(asked.ExitQuestionShown());
    EXPECT_EQ(asked.ed.values, plain.ed.values);
    EXPECT_EQ(asked.im.bytes, plain.im.bytes);
    EXPECT_EQ(asked.p.screen.cells, plain.p.screen.cells);
    EXPECT_EQ(asked.Shown(31, 11, 3), "VHF");
    EXPECT_EQ(asked.p.screen.cursor_row, plain.p.screen.cursor_row);
    EXPECT_EQ(asked.p.screen.cursor_col, plain.p.screen.cursor_col);
    EXPECT_EQ(CursorVisible(asked.p.screen), CursorVisible(plain.p.screen));
  }
}

TEST_F(InterruptTest, CtrlCAtTheMainMenuAndAtAPromptGoesBackToThem) {
  Programmer pg(p);
  tp.terminal.Press({kCtrlC, kEsc});
  RunScript([&] { RunProgrammer(pg); });
  EXPECT_EQ(Text(p, 3, 4, 25), "Repeater Parameter Menu  ");
  EXPECT_FALSE(ExitQuestionShown());
  // At the question before programming, which is drawn again afterwards.
  tp.terminal.Press({F(4), F(2), kCtrlC, F(10)});
  RunScript([&] { RunProgrammer(pg); });
  EXPECT_EQ(Text(p, 44, 3, 31), "Press F2 to program repeater   ");
}

TEST_F(InterruptTest, ACtrlCTypedDuringABusRequestSurvivesTheFlush) {
  KeyboardPushChar(p.keyboard, 'a');
  KeyboardPushChar(p.keyboard, 3);
  KeyboardPushExtended(p.keyboard, kScanF5);
  FlushKeyboard(sh);
  ASSERT_TRUE(KeyboardHasByte(p.keyboard));
  EXPECT_EQ(KeyboardTakeByte(p.keyboard), 3);
  EXPECT_FALSE(KeyboardHasByte(p.keyboard));
}

TEST_F(InterruptTest, F2AfterCtrlCEndsTheProgramWithStatusZero) {
  EXPECT_EXIT(
      {
        Programmer pg(p);
        tp.terminal.Press({F(2), F(2), kUp, kCtrlC, F(2)});
        RunScript([&] { RunProgrammer(pg); });
        std::exit(3);  // not reached: F2 ends the program
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
