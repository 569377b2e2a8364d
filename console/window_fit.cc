/*
 * Decides how much of the screen a window can show and words the message for one that is too
 * small. The window's size gives the fit; in a short window the state of row 25 decides which of
 * the last two rows is seen. For the message, wordings are tried in turn until one wraps without a
 * split word and within the height.
 */
#include "console/window_fit.h"

#include <string_view>

#include "console/keyboard.h"

namespace {

// From the fullest wording to the barest; "%s" is the window's size.
constexpr std::string_view kSizeMessages[] = {
    "This program needs a window of at least 80 x 24 characters; this one is %s. "
    "Make the window larger, or press F10, Esc or Ctrl+C to leave the program.",
    "Needs a window of 80 x 24 or more; this one is %s. Make it larger, or press F10, "
    "Esc or Ctrl+C to leave.",
    "Window too small: needs 80 x 24. F10, Esc or Ctrl+C leaves.",
    "Needs 80x24. F10: leave",
    "80x24 F10 quits",
    "F10 quits",
    "F10",
};

std::string Fill(std::string_view wording, int cols, int rows) {
  std::string out(wording);
  size_t at = out.find("%s");
  if (at != std::string::npos) {
    out.replace(at, 2, std::to_string(cols) + " x " + std::to_string(rows));
  }
  return out;
}

// Lines of at most width characters broken at blanks; a word longer than a
// line is split, which *split records.
std::vector<std::string> Wrap(const std::string& text, size_t width, bool* split) {
  std::vector<std::string> lines;
  *split = false;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos == text.size()) break;
    if (text.size() - pos <= width) {
      lines.push_back(text.substr(pos));
      break;
    }
    // The search starts one past the line's last character, so a blank right after a full line
    // counts: at width 5, "Needs 80x24." breaks after "Needs".
    size_t cut = text.rfind(' ', pos + width);
    // No blank lies within this line's reach, so the word itself is wider than the window and is
    // cut at the width.
    if (cut == std::string::npos || cut <= pos) {
      cut = pos + width;
      *split = true;
    }
    lines.push_back(text.substr(pos, cut - pos));
    pos = cut;
  }
  return lines;
}

}  // namespace

WindowFit FitOf(int cols, int rows) {
  if (cols < kScreenColumns || rows < kMinWindowRows) return WindowFit::kTooSmall;
  return rows >= kScreenRows ? WindowFit::kWhole : WindowFit::kShort;
}

bool NoticeLineInUse(const Screen& s) {
  // A cursor parked on row 26 after an overflow does not count.
  if (CursorVisible(s) && s.cursor_row == kScreenRows) return true;
  for (int col = 1; col <= kScreenColumns; ++col) {
    const Cell& c = CellAt(s, col, kScreenRows);
    // The foreground is left out of the test because a blank shows none of it.
    if ((c.ch != ' ' && c.ch != 0) || AttrBackground(c.attr) != kBlack) return true;
  }
  return false;
}

int ShortWindowRowOf(int row, bool notice) {
  if (row < kMinWindowRows) return row;
  if (row == kMinWindowRows) return notice ? 0 : kMinWindowRows;
  return notice ? kMinWindowRows : 0;
}

std::vector<std::string> WindowTooSmallMessage(int cols, int rows) {
  // Wrap needs a width of at least 1: with 0 it would cut empty pieces and never advance.
  if (cols <= 0 || rows <= 0) return {};
  const auto width = static_cast<size_t>(cols);
  const auto height = static_cast<size_t>(rows);
  for (std::string_view wording : kSizeMessages) {
    bool split = false;
    std::vector<std::string> lines = Wrap(Fill(wording, cols, rows), width, &split);
    if (!split && lines.size() <= height) return lines;
  }
  // Reached only below three columns, since "F10" fits any wider window on one line. At width 2 it
  // becomes "F1" and "0", and a single row keeps just "F1".
  bool split = false;
  std::vector<std::string> lines = Wrap(std::string(kSizeMessages[std::size(kSizeMessages) - 1]),
                                        width, &split);
  if (lines.size() > height) lines.resize(height);
  return lines;
}

bool LeavesFromSizeMessage(bool extended, uint8_t code) {
  constexpr uint8_t kCtrlC = 3;
  // The flag is looked at first because scan codes and characters share numbers.
  if (extended) return code == kScanF10;
  return code == kKeyEsc || code == kCtrlC;
}
