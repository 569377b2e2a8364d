#include "prog/editor_display.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "prog/editor_test_fixture.h"

namespace {

using DisplayTest = EditorFixture;

// An 80-character key-bar line with each text at its column.
std::string BarLine(std::vector<std::pair<int, std::string>> tokens) {
  // Columns count from 1 as on the screen, and each text replaces as many blanks as it has
  // characters, so the result stays 80 wide and compares with a full screen line.
  std::string line(80, ' ');
  for (const auto& [col, text] : tokens) line.replace(static_cast<size_t>(col - 1), text.size(), text);
  return line;
}

TEST_F(DisplayTest, FrameCarriesEachPagesKeyBar) {
  struct Case { EditorPage page; std::string title, l22, l23, l24; } cases[] = {
      {kGlobalPage, "Global Parameters Menu   ", BarLine({{4, "F1"}, {12, "F2"}, {74, "F10"}}),
       BarLine({{3, "HELP"}, {10, "SECURE"}, {74, "EXIT"}}), BarLine({{10, "OPTION"}, {74, "MENU"}})},
      {kModeWidePage, "ModeWide Parameters Menu ", BarLine({{4, "F1"}, {74, "F10"}}),
       BarLine({{3, "HELP"}, {74, "EXIT"}}), BarLine({{74, "MENU"}})},
      {kSuperModePage, "SuperMode Parameters Menu",
       BarLine({{4, "F1"}, {12, "F2"}, {20, "F3"}, {28, "F4"}, {74, "F10"}}),
       BarLine({{3, "HELP"}, {11, "DEL"}, {17, "PREVIOUS"}, {27, "NEXT"}, {74, "EXIT"}}),
       BarLine({{11, "MODE"}, {19, "MODE"}, {27, "MODE"}, {74, "MENU"}})},
      {kSecureOptionPage, "Secure Option Menu       ", BarLine({{4, "F1"}, {74, "F10"}}),
       BarLine({{3, "HELP"}, {74, "EXIT"}}), BarLine({{74, "MENU"}})},
  };
  // The pages are drawn over one another without clearing between them, so each comparison of a
  // full line also shows that the previous key bar is gone.
  for (const Case& c : cases) {
    DrawEditorFrame(e, c.page);
    EXPECT_EQ(Shown(3, 4, 25), c.title);
    EXPECT_EQ(Shown(1, 22, 80), c.l22) << static_cast<int>(c.page);
    EXPECT_EQ(Shown(1, 23, 80), c.l23) << static_cast<int>(c.page);
    EXPECT_EQ(Shown(1, 24, 80), c.l24) << static_cast<int>(c.page);
    for (int line = 22; line <= 24; ++line) EXPECT_TRUE(AttrRun(1, line, 80, kHighlight));
    EXPECT_EQ(p.screen.text_attr, Attr(kWhite, kBlack));
    const bool super = c.page == kSuperModePage;
    // The Secure Option page comes right after SuperMode, so the blanks expected there also prove
    // that the old mode number was wiped.
    EXPECT_EQ(Shown(15, 10, 3), super ? "001" : "   ");
  }
  EXPECT_TRUE(AttrRun(15, 10, 3, kGrey));
}

TEST_F(DisplayTest, GlobalPageShowsLabelsAndHighlightsTheFirstField) {
  // Put up before the page is opened, so that the check further down can show that drawing the
  // frame spares the message.
  ShowAlert(sh, "kept");  // rows 4 and 5 survive the frame
  Open(kGlobalPage);
  EXPECT_EQ(Shown(4, 10, 17), "Global Parameters");
  EXPECT_EQ(Shown(4, 11, 30), "Repeater Frequency Range...VHF");
  EXPECT_EQ(Shown(4, 12, 30), "# Modes Enabled............001");
  EXPECT_EQ(Shown(4, 13, 35), "Cloakwire..................Disabled");
  // The page has three fields; the line below them has to be blank.
  EXPECT_EQ(Shown(4, 14, 30), std::string(30, ' '));
  // Only the value is highlighted: the label fills 27 columns from column 4 and stays grey up to
  // column 30.
  EXPECT_TRUE(AttrRun(4, 11, 27, kGrey));
  EXPECT_TRUE(AttrRun(31, 11, 3, kHighlight));
  EXPECT_TRUE(AttrRun(31, 12, 3, kGrey));
  EXPECT_TRUE(AttrRun(31, 13, 8, kGrey));
  EXPECT_EQ(Shown(44, 5, 4), "kept");
  // The first field is a choice, which is not typed into, so no cursor shows.
  EXPECT_FALSE(CursorVisible(p.screen));
}

TEST_F(DisplayTest, ModeWideAndSuperModeRightColumns) {
  Open(kModeWidePage);
  EXPECT_EQ(Shown(4, 11, 33), "  Priority 1...............Repeat");
  EXPECT_EQ(Shown(4, 12, 33), "  Priority 2...............Local ");
  EXPECT_EQ(Shown(4, 14, 36), "Drop Out Delay.............0.00   ms");
  // Exactly 27 characters, which is the label with its dots up to the value column.
  EXPECT_EQ(Shown(4, 15, 27), "Unit Recirculation Time....");
  EXPECT_EQ(Shown(43, 10, 24), "Enable Clear Alert Tones");
  EXPECT_EQ(Shown(43, 11, 33), "  RX Clear Alert Tones...Disabled");
  EXPECT_TRUE(AttrRun(31, 11, 6, kHighlight));
  EXPECT_TRUE(AttrRun(31, 12, 6, kGrey));
  EXPECT_TRUE(AttrRun(68, 11, 8, kGrey));

  Open(kSuperModePage);
  // Two pieces of drawing meet on this line: the heading of the left column and the mode number,
  // which the frame puts at column 15.
  EXPECT_EQ(Shown(4, 10, 14), "SuperMode  001");
  EXPECT_EQ(Shown(4, 11, 35), "SuperMode Name.............MODE   1");
  EXPECT_EQ(Shown(4, 14, 36), "Encrypt Type...............Cipher FB");
  EXPECT_EQ(Shown(43, 13, 34), "Freq (XTAL) Pull.........No Pull  ");
  EXPECT_TRUE(AttrRun(31, 11, 8, kHighlight));
  // The name is typed into: the cursor stands on its first character.
  EXPECT_TRUE(CursorVisible(p.screen));
  EXPECT_EQ(p.screen.cursor_col, 31);
  EXPECT_EQ(p.screen.cursor_row, 11);
}

TEST_F(DisplayTest, HighlightLeavesGreyAndTheCursorAtTheStart) {
  // The cursor has to come back to column 20; after writing three characters it would otherwise
  // stand behind them.
  DrawHighlighted(sh, "abc", 20, 8);
  EXPECT_EQ(Shown(20, 8, 3), "abc");
  EXPECT_TRUE(AttrRun(20, 8, 3, kHighlight));
  EXPECT_EQ(p.screen.text_attr, kGrey);
  EXPECT_EQ(p.screen.cursor_col, 20);
  EXPECT_EQ(p.screen.cursor_row, 8);
}

TEST_F(DisplayTest, MovingIntoTheRightColumnMovesTheHighlight) {
  Open(kModeWidePage);
  // Sets the position by hand instead of pressing Tab. Field and row must be set together, as the
  // row is always one more than the field.
  ed.field = 5;
  ed.field_row = 6;  // Battery Tones
  MoveFieldCursor(e, +1, 6, 2);
  EXPECT_EQ(ed.field_row, 7);
  EXPECT_TRUE(AttrRun(68, 11, 8, kHighlight));
  EXPECT_TRUE(AttrRun(31, 16, 9, kGrey));
  EXPECT_FALSE(CursorVisible(p.screen));

  MoveFieldCursor(e, -1, 6, 2);  // and back
  EXPECT_TRUE(AttrRun(68, 11, 8, kGrey));
  EXPECT_TRUE(AttrRun(31, 16, 9, kHighlight));
}

TEST_F(DisplayTest, WrapsRedrawTheFieldLeftBehind) {
  Open(kSuperModePage);
  MoveFieldCursor(e, -1, 6, 3);  // from the name to Freq (XTAL) Pull
  EXPECT_EQ(ed.field_row, 9);
  EXPECT_EQ(ed.field, 9);  // the caller's step gives 8
  EXPECT_TRUE(AttrRun(68, 13, 9, kHighlight));
  EXPECT_TRUE(AttrRun(31, 11, 8, kGrey));
  EXPECT_FALSE(CursorVisible(p.screen));

  // Row 10 is past the end and becomes row 1. The cursor has to reappear, because the name is
  // typed into.
  MoveFieldCursor(e, +1, 6, 3);  // and past the end to the name again
  EXPECT_EQ(ed.field_row, 1);
  EXPECT_TRUE(AttrRun(68, 13, 9, kGrey));
  EXPECT_TRUE(AttrRun(31, 11, 8, kHighlight));
  EXPECT_TRUE(CursorVisible(p.screen));
  EXPECT_EQ(p.screen.cursor_col, 31);
  EXPECT_EQ(p.screen.cursor_row, 11);
}

TEST_F(DisplayTest, ThePttOrdersLowerLinesAreSteppedOver) {
  Open(kModeWidePage);
  MoveFieldCursor(e, +1, 6, 2);
  EXPECT_EQ(ed.field_row, 4);
  EXPECT_EQ(ed.field, 2);  // + 1 by the caller: Drop Out Delay
  EXPECT_TRUE(AttrRun(31, 14, 9, kHighlight));
  EXPECT_TRUE(AttrRun(31, 11, 6, kGrey));
  // Stands in for the caller's step, 2 + 1, so that the move back starts from a matching field and
  // row.
  ed.field = 3;
  MoveFieldCursor(e, -1, 6, 2);
  EXPECT_EQ(ed.field_row, 1);
  EXPECT_EQ(ed.field, 1);  // - 1 by the caller: the PTT order
  EXPECT_TRUE(AttrRun(31, 11, 6, kHighlight));
  EXPECT_TRUE(AttrRun(31, 14, 9, kGrey));
}

TEST_F(DisplayTest, ModeNumberAndInputErrorLine) {
  ed.mode = 42;
  ShowModeNumber(e);
  EXPECT_EQ(Shown(15, 10, 3), "042");
  // Gives the line some text first, so that the blanks found afterwards are the work of
  // BlankInputErrorLine.
  ShowInputError(sh, kErrInvalidKey);
  BlankInputErrorLine(sh);
  EXPECT_EQ(AlertLine(), std::string(36, ' '));
  EXPECT_TRUE(AttrRun(44, 5, 36, kGrey));
}

}  // namespace
