/*
 * Checks the window rules at their edges: the sizes where the fit changes, what makes row 25 count
 * as in use, and where rows 24 and 25 go in a short window. The size message is swept over many
 * window sizes for its limits and then compared word for word at a few, and the leaving keys are
 * tried both as characters and as scan codes.
 */
#include "console/window_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "console/keyboard.h"

namespace {

TEST(FitOf, TwentyFourRowsAreEnoughAndEightyColumnsAreNeeded) {
  struct Case {
    int cols, rows;
    WindowFit fit;
  } cases[] = {
      {80, 25, WindowFit::kWhole},    {132, 50, WindowFit::kWhole},
      {80, 24, WindowFit::kShort},    {100, 24, WindowFit::kShort},
      {80, 23, WindowFit::kTooSmall}, {79, 25, WindowFit::kTooSmall},
      {79, 24, WindowFit::kTooSmall}, {0, 0, WindowFit::kTooSmall},
  };
  for (const Case& c : cases) EXPECT_EQ(FitOf(c.cols, c.rows), c.fit) << c.cols << " x " << c.rows;
}

TEST(NoticeLineInUse, ATextAFieldOrTheCursorOnRow25) {
  Screen s;
  EXPECT_FALSE(NoticeLineInUse(s));
  // A blanked notice line, white on black, holds nothing.
  SetTextColor(s, kWhite);
  GotoXY(s, 1, 25);
  PutText(s, std::string(79, ' '));
  // The 79 blanks leave the visible cursor at column 80 of row 25, which would itself make the row
  // count as in use.
  GotoXY(s, 1, 1);
  EXPECT_FALSE(NoticeLineInUse(s));

  Screen text;
  GotoXY(text, 30, 25);
  PutText(text, "Programming Complete");
  EXPECT_TRUE(NoticeLineInUse(text));

  Screen field;  // an empty entry field, black on light grey
  SetTextColor(field, kBlack);
  SetTextBackground(field, kLightGray);
  GotoXY(field, 10, 25);
  PutText(field, "   ");
  EXPECT_TRUE(NoticeLineInUse(field));

  Screen cursor;
  GotoXY(cursor, 5, 25);
  SetCursorShape(cursor, 6, 7);
  EXPECT_TRUE(NoticeLineInUse(cursor));
  // Bit 5 of the start line hides the cursor; it still stands on row 25, but the row's cells are
  // blank, so nothing there is in use.
  SetCursorShape(cursor, 0x20, 0);  // hidden
  EXPECT_FALSE(NoticeLineInUse(cursor));
}

TEST(ShortWindowRowOf, Row25TakesRow24sPlaceWhileItHoldsANotice) {
  struct Case {
    int row;
    bool notice;
    int shown;
  } cases[] = {
      {1, false, 1},   {1, true, 1},   {23, false, 23}, {23, true, 23},
      {24, false, 24}, {24, true, 0},  {25, false, 0},  {25, true, 24},
  };
  // Rows 1 and 23 stay put either way, while a notice swaps which of rows 24 and 25 is hidden.
  for (const Case& c : cases) {
    EXPECT_EQ(ShortWindowRowOf(c.row, c.notice), c.shown) << c.row << " " << c.notice;
  }
}

TEST(WindowTooSmallMessage, FitsEveryWindowAndSaysHowToLeave) {
  // The widths go past 80 because a wide window with fewer than 24 rows is also too small.
  for (int cols = 1; cols <= 140; ++cols) {
    for (int rows = 1; rows <= 30; ++rows) {
      if (FitOf(cols, rows) != WindowFit::kTooSmall) continue;
      std::vector<std::string> lines = WindowTooSmallMessage(cols, rows);
      ASSERT_FALSE(lines.empty()) << cols << " x " << rows;
      ASSERT_LE(lines.size(), static_cast<size_t>(rows)) << cols << " x " << rows;
      std::string all;
      for (const std::string& line : lines) {
        ASSERT_LE(line.size(), static_cast<size_t>(cols)) << cols << " x " << rows;
        // Wrap drops the blank at a break; adding one after each line lets the message be searched
        // as one string.
        all += line + " ";
      }
      // Narrower windows cannot hold "F10" on one line, so the key's name is not asked of them.
      if (cols >= 3) {
        EXPECT_NE(all.find("F10"), std::string::npos) << cols << " x " << rows;
      }
    }
  }
}

TEST(WindowTooSmallMessage, AWindowWithRoomGetsTheWholeSentence) {
  std::vector<std::string> lines = WindowTooSmallMessage(60, 20);
  std::string all;
  for (const std::string& line : lines) all += line + " ";
  // The blank at the end of the expected text comes from the loop, which adds one after the last
  // line too.
  EXPECT_EQ(all,
            "This program needs a window of at least 80 x 24 characters; this one is 60 x "
            "20. Make the window larger, or press F10, Esc or Ctrl+C to leave the program. ");
  // This wording has 23 characters, so at width 20 it breaks before "leave" and just fits two
  // rows; the next longer one would need at least three.
  EXPECT_EQ(WindowTooSmallMessage(20, 2), (std::vector<std::string>{"Needs 80x24. F10:", "leave"}));
  EXPECT_EQ(WindowTooSmallMessage(2, 1), (std::vector<std::string>{"F1"}));
}

// The numbers 68 and 27 are tried in both forms: each leaves in one and does nothing in the other.
TEST(LeavesFromSizeMessage, F10EscAndCtrlC) {
  EXPECT_TRUE(LeavesFromSizeMessage(true, kScanF10));
  EXPECT_TRUE(LeavesFromSizeMessage(false, kKeyEsc));
  EXPECT_TRUE(LeavesFromSizeMessage(false, 3));
  EXPECT_FALSE(LeavesFromSizeMessage(true, kScanF5));
  EXPECT_FALSE(LeavesFromSizeMessage(false, 'q'));
  EXPECT_FALSE(LeavesFromSizeMessage(false, kScanF10));  // the character 68 is 'D'
  EXPECT_FALSE(LeavesFromSizeMessage(true, kKeyEsc));  // scan code 27 is no Esc
}

}  // namespace
