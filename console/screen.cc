/*
 * Changes the screen's cells, cursor and text attribute in place. Positions pass one shared bounds
 * check, and the current attribute is stamped into whatever cell is written or blanked. Operations
 * on cells or cursor bump the generation; a colour change alone does not, since it shows only in
 * later writes.
 */
#include "console/screen.h"

#include <cassert>

namespace {

bool OnScreen(int col, int row) {
  return col >= 1 && col <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

void Touch(Screen& s) { ++s.generation; }

}  // namespace

Cell& CellAt(Screen& s, int col, int row) {
  assert(OnScreen(col, row));
  // Cells lie row by row, so column 1 of row 2 is index 80.
  return s.cells[static_cast<size_t>((row - 1) * kScreenColumns + (col - 1))];
}

const Cell& CellAt(const Screen& s, int col, int row) {
  assert(OnScreen(col, row));
  return s.cells[static_cast<size_t>((row - 1) * kScreenColumns + (col - 1))];
}

bool CursorVisible(const Screen& s) { return (s.cursor_start & 0x20) == 0; }

void SetTextColor(Screen& s, uint8_t fg) {
  // Keeps just the background bits, so a colour given without bit 7 also ends an earlier blink.
  s.text_attr = static_cast<uint8_t>((s.text_attr & 0x70) | (fg & 0x8F));
}

void SetTextBackground(Screen& s, uint8_t bg) {
  s.text_attr = static_cast<uint8_t>((s.text_attr & 0x8F) | ((bg & 0x07) << 4));
}

void ClearScreen(Screen& s) {
  for (Cell& c : s.cells) c = Cell{' ', s.text_attr};
  s.cursor_col = 1;
  s.cursor_row = 1;
  Touch(s);
}

void ClearToEndOfLine(Screen& s) {
  // After text ran off the end the cursor row is 26, and there is no line to clear.
  if (!OnScreen(s.cursor_col, s.cursor_row)) return;
  for (int col = s.cursor_col; col <= kScreenColumns; ++col) {
    CellAt(s, col, s.cursor_row) = Cell{' ', s.text_attr};
  }
  Touch(s);
}

void GotoXY(Screen& s, int col, int row) {
  if (!OnScreen(col, row)) return;
  s.cursor_col = col;
  s.cursor_row = row;
  Touch(s);
}

void PutText(Screen& s, std::string_view text) {
  for (char ch : text) {
    // Stops before CellAt would be asked for row 26, where its assert fails.
    if (s.cursor_row > kScreenRows) break;
    CellAt(s, s.cursor_col, s.cursor_row) = Cell{static_cast<uint8_t>(ch), s.text_attr};
    if (++s.cursor_col > kScreenColumns) {
      s.cursor_col = 1;
      ++s.cursor_row;
    }
  }
  if (s.cursor_row > kScreenRows) {
    // Past the last cell: park the cursor there; later text is dropped.
    s.cursor_col = kScreenColumns;
    s.cursor_row = kScreenRows + 1;
  }
  Touch(s);
}

void NewLine(Screen& s) {
  s.cursor_col = 1;
  // The row stops at 26 however often this is called.
  if (s.cursor_row <= kScreenRows) ++s.cursor_row;
  Touch(s);
}

void SetCursorShape(Screen& s, uint8_t start, uint8_t end) {
  s.cursor_start = start;
  s.cursor_end = end;
  Touch(s);
}

std::string RowText(const Screen& s, int row, int col, int len) {
  std::string out;
  if (!OnScreen(col, row)) return out;
  // The last column is included: col 78 with len 3 reads columns 78, 79 and 80.
  int last = len == 0 ? kScreenColumns : col + len - 1;
  if (last > kScreenColumns) last = kScreenColumns;
  for (int c = col; c <= last; ++c) out.push_back(static_cast<char>(CellAt(s, c, row).ch));
  return out;
}
