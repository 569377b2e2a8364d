/*
 * Draws the parameter pages and moves the highlight over them. Values go from the codeplug image
 * into the editor state, are formatted there into the text of each row, and are written to the
 * screen from that text. Drawing a page reloads the values from the image, while moving the cursor
 * only formats what the state already holds, so changes not yet stored survive a move but not a
 * redraw. Rows count from 1 through the left column and on into the right one, with row 0 of each
 * column as its heading. The row is kept here; the field number is stepped by the caller, and the
 * two must agree after each move.
 */
#include "prog/editor_display.h"

#include <array>
#include <span>
#include <string>

#include "codeplug/parameter_pages.h"
#include "prog/page_layout.h"
#include "prog/page_values.h"
#include "shell/keys.h"
#include "shell/messages.h"
#include "shell/screen_frame.h"

namespace {

// The key bar fills the last three screen lines, and a token's line minus this number is its index
// in the array of lines.
constexpr int kKeyBarFirstLine = 22;
constexpr int kKeyBarLines = 3;

// Lines and columns count from 1, as on the screen.
struct KeyBarToken {
  int16_t line;  // 22, 23 or 24
  int16_t column;
  std::string_view text;
};

constexpr std::array<KeyBarToken, 8> kGlobalKeyBar = {{
    {22, 4, "F1"}, {22, 12, "F2"}, {22, 74, "F10"},
    {23, 3, "HELP"}, {23, 10, "SECURE"}, {23, 74, "EXIT"},
    {24, 10, "OPTION"}, {24, 74, "MENU"},
}};
constexpr std::array<KeyBarToken, 5> kPlainKeyBar = {{
    {22, 4, "F1"}, {22, 74, "F10"}, {23, 3, "HELP"}, {23, 74, "EXIT"}, {24, 74, "MENU"},
}};
constexpr std::array<KeyBarToken, 14> kSuperModeKeyBar = {{
    {22, 4, "F1"}, {22, 12, "F2"}, {22, 20, "F3"}, {22, 28, "F4"}, {22, 74, "F10"},
    {23, 3, "HELP"}, {23, 11, "DEL"}, {23, 17, "PREVIOUS"}, {23, 27, "NEXT"}, {23, 74, "EXIT"},
    {24, 11, "MODE"}, {24, 19, "MODE"}, {24, 27, "MODE"}, {24, 74, "MENU"},
}};

// By page number, 1 to 4.
constexpr std::array<std::span<const KeyBarToken>, 4> kKeyBars = {
    kGlobalKeyBar, kPlainKeyBar, kSuperModeKeyBar, kPlainKeyBar,
};

// Builds the three lines at full screen width, blank where there is no token, so that writing them
// also wipes the previous page's bar. A page number outside 1 to 4 gives three blank lines.
std::array<std::string, kKeyBarLines> KeyBarLines(EditorPage page) {
  std::array<std::string, kKeyBarLines> lines;
  for (std::string& l : lines) l.assign(kScreenColumns, ' ');
  const int n = static_cast<int>(page);
  if (n < 1 || n > static_cast<int>(kKeyBars.size())) return lines;
  for (const KeyBarToken& t : kKeyBars[static_cast<size_t>(n - 1)]) {
    // Replaces as many characters as it inserts, so the line keeps its width. {22, 12, "F2"} goes
    // to line index 0 at offset 11.
    lines[static_cast<size_t>(t.line - kKeyBarFirstLine)].replace(static_cast<size_t>(t.column - 1),
                                                                  t.text.size(), t.text);
  }
  return lines;
}

// Refers into the state's own row text, so the text changes when the row is next formatted.
const std::string& ValueText(const EditorState& ed, int column, int row) {
  return ed.row_text[static_cast<size_t>(column)][static_cast<size_t>(row)];
}

// Takes a row within its column, not the page-wide row. The text must be formatted before it is
// read, or the row would show its previous value.
void WriteRowValue(Editor& e, int column, int row, bool highlighted) {
  FormatRowValue(e.ed, row, e.ed.page, column);
  int col = column == kLeftColumn ? kLeftValueColumn : kRightValueColumn;
  const std::string& text = ValueText(e.ed, column, row);
  if (highlighted) {
    DrawHighlighted(e.sh, text, col, kFirstRowLine + row);
  } else {
    WriteAt(e.sh, text, col, kFirstRowLine + row, false, false);
  }
}

void WriteRowLabel(Editor& e, const PageDef& pd, int column, int row) {
  int col = column == kLeftColumn ? kLeftLabelColumn : kRightLabelColumn;
  WriteAt(e.sh, PaddedLabel(RowOf(pd, column, row).label, column, row), col, kFirstRowLine + row,
          false, false);
}

bool IsPttLine(EditorPage page, int field_row) {
  // Field rows count from 1 and fields from 0. A row without a field is no PTT line, which also
  // stops the stepping loop in MoveFieldCursor at the end of the page.
  const FieldDef* fd = FieldOf(page, field_row - 1);
  return fd != nullptr && fd->kind == FieldKind::kPttLine;
}

}  // namespace

void DrawHighlighted(Shell& sh, std::string_view text, int col, int line) {
  WriteAt(sh, text, col, line, false, true);
  Screen& s = ScreenOf(sh);
  SetTextColor(s, kLightGray);
  SetTextBackground(s, kBlack);
  GotoXY(s, col, line);
}

void BlankInputErrorLine(Shell& sh) {
  WriteAt(sh, std::string(kInputErrorWidth, ' '), kAlertColumn, kAlertRow, false, false);
}

void ShowModeNumber(Editor& e) {
  WriteAt(e.sh, ModeCountText(e.ed.mode), kModeNumberColumn, kModeNumberLine, false, false);
}

void DrawEditorFrame(Editor& e, EditorPage page) {
  DrawScreenTitle(e.sh, PageScreen(page));
  Screen& s = ScreenOf(e.sh);
  SetTextColor(s, kBlack);
  SetTextBackground(s, kLightGray);
  auto lines = KeyBarLines(page);
  for (int i = 0; i < kKeyBarLines; ++i) {
    GotoXY(s, 1, kKeyBarFirstLine + i);
    PutText(s, lines[static_cast<size_t>(i)]);
  }
  // Written as a fixed text, which fits a page opened on mode 1. For any other current mode
  // ShowModeNumber has to follow.
  if (ShowsModeNumber(page)) {
    WriteAt(e.sh, "001", kModeNumberColumn, kModeNumberLine, false, false);
  }
  SetTextColor(s, kWhite);
  SetTextBackground(s, kBlack);
}

// Both limits are inclusive row numbers. Store the page before calling this if its changes are to
// be kept, since the values are read from the image again.
void DrawParameterPage(Editor& e, int left_last, int right_last) {
  const PageDef* pd = PageOf(e.ed.page);
  if (pd == nullptr) return;
  for (int r = 0; r <= left_last; ++r) {
    WriteRowLabel(e, *pd, kLeftColumn, r);
    LoadPageValues(e.im, e.ed, e.ed.page, e.ed.mode);
    // For a current field in the right column the row is larger than left_last, so nothing on the
    // left is highlighted either.
    WriteRowValue(e, kLeftColumn, r, r == e.ed.field_row);
  }
  // No highlight on the right: the caller's MoveFieldCursor(0) after the
  // redraw puts it there.
  for (int r = 0; r <= right_last; ++r) {
    WriteRowLabel(e, *pd, kRightColumn, r);
    LoadPageValues(e.im, e.ed, e.ed.page, e.ed.mode);
    WriteRowValue(e, kRightColumn, r, false);
  }
  // Looks at field 0, whatever the current field is; a following MoveFieldCursor(0) puts the
  // cursor where it belongs.
  const FieldDef* first = FieldOf(e.ed.page, 0);
  if (first != nullptr && IsTextEntry(*first)) {
    const FieldPlace at = FieldPlaceOf(*pd, 0);
    GotoXY(ScreenOf(e.sh), at.column, at.line);
    SetCursor(e.sh, 1);
  }
}

void MoveFieldCursor(Editor& e, int direction, int left_last, int right_last) {
  EditorState& ed = e.ed;
  const PageDef* pd = PageOf(ed.page);
  if (pd == nullptr) return;
  // The heading rows are not counted, so ModeWide with limits 6 and 2 has 8 fields.
  const int fields = left_last + right_last;
  const int old_row = ed.field_row;
  int row = old_row + direction;
  if (row > fields) row = 1;
  if (row < 1) {
    // The caller's own step then lands on the last field.
    row = fields;
    // One more than the last field number: from row 1 on ModeWide this sets 8, and the caller's
    // step of -1 gives 7. The wrap at the other end leaves the field number alone.
    ed.field = static_cast<int16_t>(fields);
  }
  // A direction of 0 only redraws and must leave the row where it is.
  if (direction != 0 && IsPttLine(ed.page, row)) {
    // The PTT order's second and third lines belong to its first: moving up
    // lands on the order, moving down on the row below it. The field number
    // is set so that the caller's step of direction gives that row's field.
    while (IsPttLine(ed.page, row)) row += direction > 0 ? 1 : -1;
    // Going down from row 1 ends on row 4 and sets 2, which the caller steps to 3. Going up from
    // row 4 ends on row 1 and sets 1, which becomes 0.
    ed.field = static_cast<int16_t>(row - 1 - direction);
  }
  ed.field_row = static_cast<int16_t>(row);

  const bool now_left = IsLeftRow(*pd, row);
  const bool was_left = IsLeftRow(*pd, old_row);
  if (now_left) {
    for (int r = 1; r <= left_last; ++r) WriteRowValue(e, kLeftColumn, r, r == row);
    // The loop above covers one column only, so a highlight left behind in the other is removed
    // here. The page-wide row less left_last is the row within the right column: 8 becomes 2.
    if (!was_left && old_row != row) WriteRowValue(e, kRightColumn, old_row - left_last, false);
  } else {
    for (int r = 1; r <= right_last; ++r) {
      WriteRowLabel(e, *pd, kRightColumn, r);
      WriteRowValue(e, kRightColumn, r, left_last + r == row);
    }
    if (was_left && old_row != row) WriteRowValue(e, kLeftColumn, old_row, false);
  }

  // Comes after the drawing, because the rows written after the highlighted one move the screen
  // cursor away.
  const FieldDef* fd = FieldOf(ed.page, row - 1);
  if (fd != nullptr && IsTextEntry(*fd)) {
    const FieldPlace at = FieldPlaceOf(*pd, row - 1);
    GotoXY(ScreenOf(e.sh), at.column, at.line);
    SetCursor(e.sh, 1);
  } else {
    SetCursor(e.sh, 0);
  }
}
