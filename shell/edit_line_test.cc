/*
 * Tests EditLine by scripting keys on a test platform and then looking at the returned text, the
 * screen cells, the cursor and the number of tones. Edit runs the field through RunScript, whose
 * result tells whether the field returned or was still waiting when the keys ran out. Tests of the
 * field's look leave out Enter or read the screen after the return, since EditLine does not wipe
 * the field.
 */
#include "shell/edit_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/shell_test_tables.h"
#include "shell/messages.h"
#include "tests/harness/test_platform.h"

namespace {

using namespace shell_test;

struct EditLineTest : ::testing::Test {
  void Keys(const std::vector<Key>& keys) {
    for (Key k : keys) tp.terminal.Press({k});
  }
  // Runs the field; false when it was left waiting for a key.
  bool Edit(EmptyRule rule, CharClass cls, int max, int col = 33, int row = 8) {
    return RunScript([&] { EditLine(sh, text, rule, cls, max, col, row); });
  }

  TestPlatform tp;
  Platform& p = tp.p;
  Shell sh{&tp.p, &kTables, {}};
  // Not empty at the start, so a field that failed to clear the caller's text would show it in the
  // result.
  std::string text = "OLD TEXT";
};

struct FilterCase {
  const char* name;
  CharClass cls;
  int max;
  std::vector<Key> keys;  // Enter follows
  const char* want;
  // Compared with tones_started, so a refused key must start exactly one tone and a key past the
  // limit none.
  int beeps;
};

TEST_F(EditLineTest, FiltersUpCasesAndLimitsTheKeys) {
  const FilterCase cases[] = {
      {"letters, a hyphen beeps", kClassLettersDigits, 8,
       {Ch('a'), Ch('b'), Ch('-'), Ch('c'), Ch('d')}, "ABCD", 1},
      {"a ninth key is ignored silently", kClassLettersDigits, 8,
       {Ch('a'), Ch('b'), Ch('c'), Ch('d'), Ch('e'), Ch('f'), Ch('g'), Ch('h'), Ch('i')},
       "ABCDEFGH", 0},
      {"dot, blank and tilde beep in class 1", kClassLettersDigits, 8,
       {Ch('1'), Ch('.'), Ch(' '), Ch('~'), Ch('z'), Ch('9')}, "1Z9", 3},
      {"braces and bar pass class 7, tilde beeps", kClassPrintable, 79,
       {Ch('{'), Ch('|'), Ch('}'), Ch('~'), Ch('a'), Ch(' ')}, "{|}A ", 1},
      {"control keys and extended keys beep", kClassPrintable, 79,
       {Ch('x'), kTab, kEsc, kLeft, kUp, F(1), Ch('\x7f'), Ch('y')}, "XY", 6},
      {"bytes above 127 are refused", kClassPrintable, 79,
       {Ch('\x80'), Ch('\xff'), Ch('q')}, "Q", 2},
      {"backspace removes, and does nothing when empty", kClassLettersDigits, 8,
       {kBackspace, Ch('a'), Ch('b'), kBackspace, Ch('c')}, "AC", 0},
  };
  // Each case gets its own platform, so the tone count starts afresh and no key is left over from
  // the case before.
  for (const FilterCase& c : cases) {
    TestPlatform t;
    Shell s{&t.p, &kTables, {}};
    for (Key k : c.keys) t.terminal.Press({k});
    t.terminal.Press({kEnter});
    std::string out = "PREVIOUS";
    EXPECT_TRUE(RunScript([&] { EditLine(s, out, kEmptyOfferAgain, c.cls, c.max, 1, 11); }))
        << c.name;
    EXPECT_EQ(out, c.want) << c.name;
    EXPECT_EQ(t.p.tones_started, c.beeps) << c.name;
  }
}

// Four keys come by TypeAhead and the fifth by Press; DEMO1 shows that none is dropped and the
// order holds.
TEST_F(EditLineTest, KeysTypedAheadAreTheFirstKeys) {
  tp.terminal.TypeAhead({Ch('d'), Ch('e'), Ch('m'), Ch('o')});
  Keys({Ch('1'), kEnter});
  EXPECT_TRUE(Edit(kEmptyAccepted, kClassLettersDigits, 8));
  EXPECT_EQ(text, "DEMO1");
}

// Without Enter the field is still waiting, so this is the screen as the technician sees it while
// typing. Eight columns from 33 end at 40, which leaves the last four X's untouched, and two
// letters put the cursor at 33 + 2 = 35.
TEST_F(EditLineTest, DrawsAnInverseFieldWithTheCursorAfterTheText) {
  WriteAt(sh, "XXXXXXXXXXXX", 33, 8, false, false);
  uint8_t cursor_shape = p.screen.cursor_start;
  Keys({Ch('a'), Ch('b')});
  EXPECT_FALSE(Edit(kEmptyAccepted, kClassLettersDigits, 8));
  EXPECT_EQ(Text(p, 33, 8, 12), "AB      XXXX");
  for (int col = 33; col <= 40; ++col) EXPECT_EQ(AttrAt(p, col, 8), Attr(kBlack, kLightGray)) << col;
  EXPECT_EQ(AttrAt(p, 41, 8), Attr(kLightGray, kBlack));
  EXPECT_EQ(p.screen.cursor_col, 35);
  EXPECT_EQ(p.screen.cursor_row, 8);
  EXPECT_EQ(p.screen.text_attr, Attr(kLightGray, kBlack));
  EXPECT_EQ(p.screen.cursor_start, cursor_shape);  // shown or hidden as it was
}

TEST_F(EditLineTest, TheFieldAlwaysStartsEmpty) {
  Keys({kEnter});
  EXPECT_TRUE(Edit(kEmptyAccepted, kClassPrintable, 79, 1, 11));
  EXPECT_EQ(text, "");
  EXPECT_EQ(Text(p, 1, 11, 79), std::string(79, ' '));
  EXPECT_EQ(AttrAt(p, 79, 11), Attr(kBlack, kLightGray));
}

// The first Enter only restarts the field and so does the second, so the script runs out with the
// cursor back at the first column.
TEST_F(EditLineTest, UnderRuleZeroAnEmptyEntryIsOfferedAgain) {
  Keys({kEnter, kEnter});
  EXPECT_FALSE(Edit(kEmptyOfferAgain, kClassPrintable, 79, 1, 11));
  EXPECT_EQ(p.screen.cursor_col, 1);
  EXPECT_EQ(p.screen.cursor_row, 11);

  // The second Enter comes after x was typed and removed: an entry emptied by Backspace counts as
  // empty too, and only the S ends the field.
  Keys({kEnter, Ch('x'), kBackspace, kEnter, Ch('s'), kEnter});
  EXPECT_TRUE(Edit(kEmptyOfferAgain, kClassPrintable, 79, 1, 11));
  EXPECT_EQ(text, "S");
}

// The cursor wraps by the same rule as the field: after one letter it belongs at column 86 of row
// 8, which is column 6 of row 9.
TEST_F(EditLineTest, AColumnPastTheRowsEndContinuesBelow) {
  Keys({Ch('n'), kEnter});
  EXPECT_TRUE(Edit(kEmptyAccepted, kClassLettersDigits, 8, 85, 8));
  EXPECT_EQ(text, "N");
  EXPECT_EQ(Text(p, 5, 9, 8), "N       ");
  EXPECT_EQ(AttrAt(p, 5, 9), Attr(kBlack, kLightGray));
  EXPECT_EQ(Text(p, 1, 8, 80), std::string(80, ' '));
  EXPECT_EQ(p.screen.cursor_col, 6);
  EXPECT_EQ(p.screen.cursor_row, 9);
}

TEST_F(EditLineTest, AFieldOffTheScreenDrawsNothingAndStillWorks) {
  Screen before = p.screen;
  Keys({Ch('a'), Ch('b'), kEnter});
  // Column 289 of row 25 is cell 24 * 80 + 288 = 2208, past the 2000 cells of the screen, so
  // neither field nor cursor is placed while the keys still build the text.
  EXPECT_TRUE(Edit(kEmptyAccepted, kClassLettersDigits, 8, 33 + 256, 25));
  EXPECT_EQ(text, "AB");
  EXPECT_TRUE(p.screen.cells == before.cells);

  // The field runs into the last cell: the screen keeps what fits.
  Keys({Ch('c'), kEnter});
  // Eight columns from 77 would end at 84, but only four cells are left on the last row.
  EXPECT_TRUE(Edit(kEmptyAccepted, kClassLettersDigits, 8, 77, 25));
  EXPECT_EQ(Text(p, 77, 25, 4), "C   ");
}

}  // namespace
