/*
 * Draws whole screens and single boxes on a test platform and compares cells, texts and attributes
 * with what the header promises. Most tests go through DrawScreenTitle with the small test tables.
 * Where screens are drawn one after another, the test also shows what a redraw replaces and what
 * it spares.
 */
#include "shell/screen_frame.h"

#include <gtest/gtest.h>

#include "shell/shell_test_tables.h"
#include "shell/messages.h"
#include "tests/harness/test_platform.h"

namespace {

using namespace shell_test;

// The shell keeps a pointer into tp, so tp has to be built before it.
struct FrameTest : ::testing::Test {
  TestPlatform tp;
  Shell sh{&tp.p, &kTables, {}};
  Platform& p = tp.p;
};

constexpr uint8_t kFrameAttr = Attr(kLightRed, kBlack);

TEST_F(FrameTest, FrameHeaderDividerAndSplit) {
  DrawScreenTitle(sh, kMainScreen);
  // Takes the corners, the cells beside them and each junction, where a wrong drawing order would
  // leave a plain line character. The frame's colour is checked in the same cells.
  struct Case { int col, row; uint8_t ch; } cases[] = {
      {1, 1, 201}, {2, 1, 205}, {40, 1, 203}, {79, 1, 205}, {80, 1, 187},
      {1, 2, 186}, {40, 2, 186}, {40, 5, 186}, {80, 20, 186},
      {1, 6, 204}, {2, 6, 205}, {40, 6, 202}, {79, 6, 205}, {80, 6, 185},
      {1, 21, 200}, {2, 21, 205}, {79, 21, 205}, {80, 21, 188},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharAt(p, c.col, c.row), c.ch) << c.col << "," << c.row;
    EXPECT_EQ(AttrAt(p, c.col, c.row), kFrameAttr) << c.col << "," << c.row;
  }
  EXPECT_EQ(CharAt(p, 40, 7), ' ');  // the split stops at the divider
  EXPECT_EQ(p.screen.text_attr, Attr(kLightGray, kBlack));
}

TEST_F(FrameTest, HeaderTexts) {
  DrawScreenTitle(sh, kOtherScreen);
  EXPECT_EQ(Text(p, 3, 2, 12), "TEST Program");
  EXPECT_EQ(Text(p, 3, 3, 12), "Test Model 1");
  EXPECT_EQ(Text(p, 3, 4, 25), "Test Other Screen        ");
  EXPECT_EQ(Text(p, 44, 2, 31), "Type Something                 ");
  EXPECT_EQ(AttrAt(p, 3, 2), Attr(kWhite, kBlack));
  EXPECT_EQ(AttrAt(p, 3, 4), Attr(kWhite, kBlack));
  EXPECT_EQ(AttrAt(p, 44, 2), Attr(kLightGray, kBlack));
}

TEST_F(FrameTest, EveryScreenHasItsTitleAndPrompt) {
  // All three are drawn on one screen. Row 4 is not cleared in between, so each title of 25
  // characters, padding included, must cover the one before it.
  struct Case { int16_t screen; const char* title; const char* prompt; } cases[] = {
      {0, "Test Help Screen         ", "Any Key Goes Back              "},
      {1, "Test Main Screen         ", "Choose A Function Key          "},
      {2, "Test Other Screen        ", "Type Something                 "},
  };
  for (const Case& c : cases) {
    DrawScreenTitle(sh, ScreenNumber{c.screen});
    EXPECT_EQ(Text(p, 3, 4, 25), c.title);
    EXPECT_EQ(Text(p, 44, 2, 31), c.prompt);
  }
}

TEST_F(FrameTest, RowsFourAndFiveSurviveARedraw) {
  ShowAlert(sh, "No help file found-ZN4HELP.DTA");
  // Row 4 is written straight to the screen, since ShowAlert reaches only row 5 with this text.
  GotoXY(p.screen, 44, 4);
  PutText(p.screen, "checksum fail: 12");
  GotoXY(p.screen, 10, 12);
  PutText(p.screen, "body text");
  // Row 25 lies below the box, so this shows that the clearing covers more than the frame's
  // inside.
  GotoXY(p.screen, 10, 25);
  PutText(p.screen, "notice");
  DrawScreenTitle(sh, kMainScreen);
  EXPECT_EQ(Text(p, 44, 5, 30), "No help file found-ZN4HELP.DTA");
  EXPECT_EQ(AttrAt(p, 44, 5), Attr(kWhite, kBlack, true));
  EXPECT_EQ(Text(p, 44, 4, 17), "checksum fail: 12");
  EXPECT_EQ(Text(p, 10, 12, 9), "         ");
  EXPECT_EQ(Text(p, 10, 25, 6), "      ");
}

TEST_F(FrameTest, DrawFrameOfAnyRectangle) {
  DrawFrame(sh, 10, 8, 14, 11);
  // Five columns make two corners and three horizontals, given as code page 437 bytes.
  EXPECT_EQ(Text(p, 10, 8, 5), "\xC9\xCD\xCD\xCD\xBB");
  // The inside stays as it was, because DrawFrame writes only the border.
  EXPECT_EQ(Text(p, 10, 9, 5), "\xBA   \xBA");
  EXPECT_EQ(Text(p, 10, 11, 5), "\xC8\xCD\xCD\xCD\xBC");
}

}  // namespace
