/*
 * Pins down wrapping, dropped overflow, colour attributes, clearing, raw control bytes and cursor
 * visibility. Each test starts from a fresh Screen, acts through the public calls and reads back
 * cells, attribute or cursor.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

TEST(Screen, WriteWrapsAtColumn80) {
  Screen s;
  GotoXY(s, 78, 3);
  // A, B and C fill columns 78 to 80; D and E take columns 1 and 2 of row 4, which leaves the
  // cursor at column 3.
  PutText(s, "ABCDE");
  EXPECT_EQ(RowText(s, 3, 78, 3), "ABC");
  EXPECT_EQ(RowText(s, 4, 1, 2), "DE");
  EXPECT_EQ(s.cursor_col, 3);
  EXPECT_EQ(s.cursor_row, 4);
}

TEST(Screen, NeverScrollsPastTheLastCell) {
  Screen s;
  GotoXY(s, 79, 1);
  PutText(s, "top");
  GotoXY(s, 79, 25);
  // X and Y take the last two cells; Z has none left and is dropped.
  PutText(s, "XYZ");
  EXPECT_EQ(RowText(s, 25, 79, 2), "XY");
  EXPECT_EQ(RowText(s, 1, 79, 2), "to");  // nothing moved up
  PutText(s, "more");
  EXPECT_EQ(RowText(s, 25, 79, 2), "XY");
  // Moving the cursor back onto the screen makes writes land again.
  GotoXY(s, 1, 1);
  PutText(s, "Q");
  EXPECT_EQ(CellAt(s, 1, 1).ch, 'Q');
}

TEST(Screen, ColoursFollowTheTextAttribute) {
  Screen s;
  SetTextColor(s, kWhite | kBlink);
  SetTextBackground(s, kWhite);  // backgrounds keep three bits: light grey
  EXPECT_EQ(s.text_attr, Attr(kWhite, kLightGray, true));
  SetTextColor(s, kBlack);
  EXPECT_EQ(s.text_attr, Attr(kBlack, kLightGray));
  GotoXY(s, 5, 5);
  PutText(s, "x");
  EXPECT_EQ(CellAt(s, 5, 5).attr, Attr(kBlack, kLightGray));
}

TEST(Screen, ClearFillsWithCurrentColoursAndHomesCursor) {
  Screen s;
  SetTextBackground(s, kBlue);
  GotoXY(s, 10, 10);
  ClearScreen(s);
  EXPECT_EQ(CellAt(s, 80, 25), (Cell{' ', Attr(kLightGray, kBlue)}));
  EXPECT_EQ(s.cursor_col, 1);
  EXPECT_EQ(s.cursor_row, 1);
}

TEST(Screen, ControlBytesAreStoredAsGlyphs) {
  Screen s;
  GotoXY(s, 1, 2);
  // The literal is split so that the b is not read as a further digit of the hex escape.
  PutText(s, std::string("a\r\n\x1b" "b", 5));
  EXPECT_EQ(CellAt(s, 2, 2).ch, '\r');
  EXPECT_EQ(CellAt(s, 4, 2).ch, 0x1b);
  EXPECT_EQ(CellAt(s, 5, 2).ch, 'b');
}

TEST(Screen, CursorShapeBit5HidesIt) {
  Screen s;
  SetCursorShape(s, 0x20, 0);
  EXPECT_FALSE(CursorVisible(s));
  SetCursorShape(s, 6, 7);
  EXPECT_TRUE(CursorVisible(s));
}
