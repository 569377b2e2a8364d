/*
 * Runs a one-line entry field: EditLine takes keys one at a time, upper-cases them, filters them
 * through CharInClass and has DrawField repaint the whole field after each change. DrawField
 * reaches the screen through PlaceCursor, which carries a column past 80 onto the rows below. The
 * caller's text is the only record of the entry, so what is drawn and what is returned cannot
 * differ.
 */
#include "shell/edit_line.h"

#include <algorithm>

#include "console/keyboard.h"
#include "shell/keys.h"

namespace {

struct ClassRange {
  CharClass cls;
  uint8_t first;
  uint8_t last;
};

constexpr ClassRange kClassRanges[] = {
    {kClassLettersDigits, 'A', 'Z'},
    {kClassLettersDigits, '0', '9'},
    {kClassPrintable, 32, 125},
};

// Moves the cursor to (column, row), a column past 80 counting on into the
// rows below; false, with the cursor left alone, when that is off the screen.
bool PlaceCursor(Screen& s, int column, int row) {
  if (column < 1 || row < 1) return false;
  // Column 85 of row 8 is cell 7 * 80 + 84 = 644, which comes back as column 5 of row 9.
  long cell = static_cast<long>(row - 1) * kScreenColumns + (column - 1);
  if (cell >= long{kScreenColumns} * kScreenRows) return false;
  GotoXY(s, static_cast<int>(cell % kScreenColumns) + 1, static_cast<int>(cell / kScreenColumns) + 1);
  return true;
}

void DrawField(Shell& sh, const std::string& text, size_t max_length, int column, int row) {
  Screen& s = ScreenOf(sh);
  std::string field = text;
  field.resize(max_length, ' ');
  SetTextColor(s, kBlack);
  SetTextBackground(s, kLightGray);
  if (PlaceCursor(s, column, row)) PutText(s, field);
  SetTextColor(s, kLightGray);
  SetTextBackground(s, kBlack);
  // Writing the padded field leaves the cursor behind its blanks, so it is moved back to the end
  // of the typed text.
  PlaceCursor(s, column + static_cast<int>(text.size()), row);
}

}  // namespace

bool CharInClass(CharClass cls, uint8_t ch) {
  return std::any_of(std::begin(kClassRanges), std::end(kClassRanges), [&](const ClassRange& r) {
    return r.cls == cls && ch >= r.first && ch <= r.last;
  });
}

void EditLine(Shell& sh, std::string& text, EmptyRule rule, CharClass cls, int max_length,
              int column, int row) {
  const auto max = static_cast<size_t>(std::clamp(max_length, 1, kMaxEditLength));
  for (;;) {
    text.clear();
    DrawField(sh, text, max, column, row);
    for (;;) {
      PcKey pressed = ReadShellKey(sh);
      if (pressed.extended) {
        Beep(sh);
        continue;
      }
      uint8_t key = UpCase(pressed.code);
      // Enter and Backspace are taken before the class test, which would refuse them: no range
      // reaches below 32.
      if (key == kKeyEnter) break;
      if (key == kKeyBackspace) {
        if (!text.empty()) {
          text.pop_back();
          DrawField(sh, text, max, column, row);
        }
        continue;
      }
      if (!CharInClass(cls, key)) {
        Beep(sh);
        continue;
      }
      if (text.size() < max) {
        text.push_back(static_cast<char>(key));
        DrawField(sh, text, max, column, row);
      }
    }
    if (!text.empty() || rule == kEmptyAccepted) return;
  }
}
