/*
 * Drives the SuperMode page by its function keys and compares the editor state, the mode records
 * in the image and the screen. ModesOpen writes recognizable records before it opens the page, so
 * a name on the screen tells which record was loaded. Edits live in the editor state until paging
 * stores them, and the tests use that gap to tell a stored mode from one merely shown. A deletion
 * asks its question while the F2 key is still being handled, so the answer must be queued
 * beforehand. The last test checks the wrapping rule by itself, without a page.
 */
#include "prog/modes.h"

#include <gtest/gtest.h>

#include "prog/editor_test_fixture.h"

namespace {

struct ModesTest : EditorFixture {
  // A SuperMode page over n modes named "M1" ... with Repeat Enable = m - 1
  // (mod 3), opened on mode 1.
  void ModesOpen(int n) {
    // Count and records are written before Open, which loads the page from the image.
    SetModeCount(n);
    for (int m = 1; m <= n; ++m) {
      std::string name = PaddedName("M" + std::to_string(m));
      for (int j = 0; j < 8; ++j) {
        ImageByte(im, m, j) = static_cast<uint8_t>(name[static_cast<size_t>(j)]);
      }
      // Byte 8 follows the eight name bytes. Modes 1, 2 and 3 get 0, 1 and 2, and the 2 is what
      // the page shows as Disabled.
      ImageByte(im, m, 8) = static_cast<uint8_t>((m - 1) % 3);
    }
    Open(kSuperModePage);
  }
  // F2 on the page with `answer` as the reply to the question.
  void DeleteAnswering(Key answer) {
    // Queued before F2 is handled, because the question reads its answer from the terminal before
    // Keys returns.
    tp.terminal.Press({answer});
    Keys({F(2)});
  }
};

// With 3 modes, F4 on mode 3 asks for 4, which wraps to 1, and F3 on mode 1 asks for 0, which
// wraps to 3.
TEST_F(ModesTest, PagingWrapsAtBothEnds) {
  ModesOpen(3);
  Keys({F(4), F(4)});
  EXPECT_EQ(ed.mode, 3);
  EXPECT_EQ(Shown(15, 10, 3), "003");
  EXPECT_EQ(Shown(31, 11, 8), "M3      ");
  Keys({F(4)});
  EXPECT_EQ(ed.mode, 1);
  EXPECT_EQ(Shown(15, 10, 3), "001");
  Keys({F(3)});
  EXPECT_EQ(ed.mode, 3);
  EXPECT_EQ(Shown(15, 10, 3), "003");
  EXPECT_EQ(Shown(31, 12, 10), "Disabled  ");
  EXPECT_TRUE(AttrRun(15, 10, 3, kGrey));
}

TEST_F(ModesTest, PagingStoresTheModeLeftAndMakesTheNameCurrent) {
  ModesOpen(3);
  Keys({F(4)});
  TypeText("RELAY2");
  // Mode 2 starts with Repeat Enable at 1, so one step up makes it 2. The six tabs in all move
  // from field 0 to field 6, in the right column.
  Keys({kTab, kUp, kTab, kTab, kTab, kTab, kTab});  // Repeat Enable up, on to Code Select
  EXPECT_EQ(ed.field, 6);
  // F4 stores mode 2 on the way to mode 3, and F3 loads it again, so what is then shown has been
  // through the image.
  Keys({F(4), F(3)});
  EXPECT_EQ(ed.mode, 2);
  EXPECT_EQ(ModeName(2), "RELAY2  ");
  EXPECT_EQ(ImageByte(im, 2, 8), 2);
  EXPECT_EQ(Shown(31, 11, 8), "RELAY2  ");
  EXPECT_EQ(Shown(31, 12, 10), "Disabled  ");
  EXPECT_EQ(ed.field, 0);
  EXPECT_EQ(ed.text_pos, 0);
  EXPECT_TRUE(AttrRun(31, 11, 8, kHighlight));
  EXPECT_TRUE(AttrRun(68, 11, 6, kGrey));
  EXPECT_TRUE(CursorVisible(p.screen));
  EXPECT_EQ(p.screen.cursor_col, 31);
  EXPECT_EQ(p.screen.cursor_row, 11);
}

// Both directions wrap back to mode 1, yet the page is still stored and reloaded, which is how the
// typed name reaches the image.
TEST_F(ModesTest, ASingleModePagesOntoItself) {
  ModesOpen(1);
  TypeText("ONE");
  Keys({F(4)});
  EXPECT_EQ(ed.mode, 1);
  EXPECT_EQ(ModeName(1), "ONE     ");
  Keys({F(3)});
  EXPECT_EQ(ed.mode, 1);
  EXPECT_EQ(Shown(31, 11, 8), "ONE     ");
}

TEST_F(ModesTest, TheOnlyModeCannotBeDeleted) {
  ModesOpen(1);
  CodeplugImage before = im;
  EditorState state = ed;
  // No answer is queued, since the refusal comes before any question.
  Keys({F(2)});
  EXPECT_EQ(AlertLine(), "Maximum # of Modes Out of Range     ");
  EXPECT_EQ(p.tones_started, 1);
  EXPECT_EQ(Shown(44, 3, 31), std::string(31, ' '));  // no question
  EXPECT_EQ(im.bytes, before.bytes);
  EXPECT_EQ(ed, state);
}

TEST_F(ModesTest, DeletingAModeInTheMiddle) {
  ModesOpen(3);
  Keys({F(4)});
  DeleteAnswering(F(2));
  EXPECT_EQ(ModeCount(im), 2);
  EXPECT_EQ(ed.mode_count, 2);
  // Mode 3 moves down into record 2, so the number on the page stays while its contents change.
  EXPECT_EQ(ed.mode, 2);
  EXPECT_EQ(Shown(15, 10, 3), "002");
  EXPECT_EQ(Shown(31, 11, 8), "M3      ");  // the former mode 3
  EXPECT_EQ(Shown(31, 12, 10), "Disabled  ");
  EXPECT_EQ(ModeName(2), "M3      ");
  EXPECT_EQ(ModeName(3), "M3      ");  // until the page is left
  EXPECT_EQ(Shown(44, 3, 31), std::string(31, ' '));
  EXPECT_EQ(Shown(44, 5, 31), std::string(31, ' '));
  EXPECT_EQ(p.screen.cursor_col, 31);
  EXPECT_EQ(p.screen.cursor_row, 11);
  EXPECT_EQ(p.tones_started, 1);  // the beep before the question
}

TEST_F(ModesTest, DeletingTheLastModeShowsTheOneBefore) {
  ModesOpen(3);
  // F3 on mode 1 wraps to mode 3, the last. Once it is deleted, number 3 no longer exists and the
  // page steps back to 2.
  Keys({F(3)});
  DeleteAnswering(F(2));
  EXPECT_EQ(ModeCount(im), 2);
  EXPECT_EQ(ed.mode, 2);
  EXPECT_EQ(Shown(15, 10, 3), "002");
  EXPECT_EQ(Shown(31, 11, 8), "M2      ");
}

TEST_F(ModesTest, TheQuestionWaitsForAKey) {
  ModesOpen(2);
  EXPECT_FALSE(RunScript([&] { Keys({F(2)}); }));
  EXPECT_EQ(Shown(44, 3, 31), "Do you want this mode deleted ?");
  EXPECT_EQ(Shown(44, 4, 31), std::string(31, ' '));
  EXPECT_EQ(Shown(44, 5, 31), "   F2-DELETE    F10-ABORT DEL  ");
  EXPECT_EQ(AttrAt(p, 44, 3), Attr(kWhite, kBlack));
  EXPECT_FALSE(CursorVisible(p.screen));
}

TEST_F(ModesTest, AnyOtherAnswerDeletesNothing) {
  for (Key answer : {F(10), kEsc, Ch('y'), F(3), kEnter}) {
    ModesOpen(3);
    Keys({F(4)});
    TypeText("KEEP");  // not stored yet, and it stays so
    CodeplugImage before = im;
    EditorState state = ed;
    DeleteAnswering(answer);
    EXPECT_EQ(im.bytes, before.bytes);
    EXPECT_EQ(ed, state);
    EXPECT_EQ(Shown(31, 11, 8), "KEEP    ");
    EXPECT_EQ(Shown(44, 3, 31), std::string(31, ' '));
    // The question has to use up its answer. A leftover F3, for instance, would page to another
    // mode afterwards.
    EXPECT_TRUE(tp.terminal.ScriptDone());
  }
}

TEST_F(ModesTest, HelpBringsTheModeBackIntoRange) {
  ModesOpen(2);
  Keys({F(4)});
  // The count is lowered in the editor state and in the image alike, leaving the page on mode 2 of
  // 1 until F1 brings it back to 1.
  ed.mode_count = 1;  // as if the count had dropped meanwhile
  SetModeCount(1);
  Keys({F(1)});
  EXPECT_EQ(ed.mode, 1);
  EXPECT_EQ(Shown(15, 10, 3), "001");
  EXPECT_EQ(ed.field, 0);
  EXPECT_TRUE(AttrRun(31, 11, 8, kHighlight));
  EXPECT_FALSE(CursorVisible(p.screen));  // until a key shows it
  Keys({kRight});
  EXPECT_TRUE(CursorVisible(p.screen));
}

// An image whose count is 0 passes the limit check. Its SuperMode page shows
// record 1, pages onto it, never reaches block 0, and refuses to delete.
TEST_F(ModesTest, ACountOfZeroNeverReachesBlockZero) {
  SetModeCount(0);
  Open(kSuperModePage);
  EXPECT_EQ(Shown(15, 10, 3), "001");
  EXPECT_EQ(Shown(31, 11, 8), "MODE   1");
  // A copy of the global block, taken before the keys: storing the page as mode 0 would write over
  // it.
  std::array<uint8_t, kBlockSize> block0{};
  for (int j = 0; j < kBlockSize; ++j) block0[static_cast<size_t>(j)] = ImageByte(im, 0, j);

  TypeText("ZERO");
  Keys({F(3)});
  EXPECT_EQ(ed.mode, 1);
  Keys({F(4)});
  EXPECT_EQ(ed.mode, 1);
  Keys({F(1)});
  EXPECT_EQ(ed.mode, 1);
  // The four typed letters replace only the start of the name, so the 1 in its eighth column
  // remains.
  EXPECT_EQ(Shown(31, 11, 8), "ZERO   1");
  // Counted from here, because the keys before may have sounded tones of their own.
  int tones = p.tones_started;
  Keys({F(2)});
  EXPECT_EQ(AlertLine(), "Maximum # of Modes Out of Range     ");
  EXPECT_EQ(p.tones_started, tones + 1);
  for (int j = 0; j < kBlockSize; ++j) {
    EXPECT_EQ(ImageByte(im, 0, j), block0[static_cast<size_t>(j)]) << j;
  }
  EXPECT_EQ(ModeCount(im), 0);
}

TEST(ModeRange, WrapsWithinOneToN) {
  EditorState ed;
  ed.mode_count = 3;
  EXPECT_EQ(WrapMode(ed, 0), 3);
  EXPECT_EQ(WrapMode(ed, 4), 1);
  EXPECT_EQ(WrapMode(ed, 2), 2);
  // A count of 0 is treated as 1, so 0 wraps to the last mode, 1, and 2 lies above it and wraps to
  // 1 as well.
  ed.mode_count = 0;
  EXPECT_EQ(WrapMode(ed, 0), 1);
  EXPECT_EQ(WrapMode(ed, 2), 1);
  EXPECT_EQ(LastShownMode(ed), 1);
}

}  // namespace
