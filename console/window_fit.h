// How the 80 x 25 Screen fits the terminal's window. A window of 25 rows or
// more shows it whole. Most terminal windows open at 80 x 24, so a window of
// 24 rows shows rows 1 to 24, and while the notice line (row 25) holds
// something, shows it in place of row 24 (the key bar's last line, which says
// least): nothing the program says is lost. Anything smaller shows only a
// message that asks for a larger window and says how to leave.
#ifndef CONSOLE_WINDOW_FIT_H_
#define CONSOLE_WINDOW_FIT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"

constexpr int kMinWindowRows = kScreenRows - 1;

enum class WindowFit : uint8_t {
  kWhole,     // every row in its place
  kShort,     // 24 rows: row 25 stands in for row 24 while it holds a notice
  kTooSmall,  // only the size message
};

WindowFit FitOf(int cols, int rows);

// Row 25 holds something to read: a character, a background that is not
// black (an entry field, even empty), or the cursor.
bool NoticeLineInUse(const Screen& s);

// The window row (from 1) where Screen row `row` shows in a short window, or
// 0 when it is hidden; `notice` is NoticeLineInUse.
int ShortWindowRowOf(int row, bool notice);

// The size message broken into lines for a window of cols x rows: the
// longest wording whose lines all fit, the shortest one cut when none does.
// Each line is at most cols characters and there are at most rows of them.
std::vector<std::string> WindowTooSmallMessage(int cols, int rows);

// The keys that end the program from the size message: F10, Esc, Ctrl+C.
// extended: code is a scan code; otherwise a character.
bool LeavesFromSizeMessage(bool extended, uint8_t code);

#endif  // CONSOLE_WINDOW_FIT_H_
