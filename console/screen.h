// The PC's text screen as memory: 80 x 25 cells of a code page 437 character
// and an attribute byte, the text cursor with its shape, and the current text
// colours. Programs write here; only the terminal turns it into output, and
// tests read the cells directly.
//
// Columns and rows are counted from 1, as the programs address them. Writes
// go from the cursor and wrap at column 80 onto the next row; the screen never
// scrolls, so whatever would land past column 80 of row 25 is dropped.
#ifndef CONSOLE_SCREEN_H_
#define CONSOLE_SCREEN_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// PC text colours. Foregrounds 0 to 15; backgrounds 0 to 7 only.
enum PcColor : uint8_t {
  kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5,
  kBrown = 6, kLightGray = 7, kDarkGray = 8, kLightBlue = 9, kLightGreen = 10,
  kLightCyan = 11, kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15,
};
constexpr uint8_t kBlink = 0x80;  // attribute bit 7, also accepted by SetTextColor

// Attribute byte: foreground in bits 0-3, background in bits 4-6, blink bit 7.
constexpr uint8_t Attr(uint8_t fg, uint8_t bg, bool blink = false) {
  return static_cast<uint8_t>((fg & 0x0F) | ((bg & 0x07) << 4) | (blink ? kBlink : 0));
}
constexpr uint8_t AttrForeground(uint8_t a) { return a & 0x0F; }
constexpr uint8_t AttrBackground(uint8_t a) { return (a >> 4) & 0x07; }
constexpr bool AttrBlinks(uint8_t a) { return (a & kBlink) != 0; }

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = Attr(kLightGray, kBlack);
  bool operator==(const Cell&) const = default;
};

struct Screen {
  std::array<Cell, kScreenColumns * kScreenRows> cells{};
  int cursor_col = 1;
  int cursor_row = 1;         // kScreenRows + 1 once a write ran off the end
  uint8_t cursor_start = 6;   // scan lines of the cursor shape; bit 5 of the
  uint8_t cursor_end = 7;     // start line switches the cursor off
  uint8_t text_attr = Attr(kLightGray, kBlack);
  uint64_t generation = 0;    // bumped by every change, so a reader can tell
};

Cell& CellAt(Screen& s, int col, int row);
const Cell& CellAt(const Screen& s, int col, int row);
bool CursorVisible(const Screen& s);

// Turbo-style colour setting: the foreground keeps the blink bit it is given;
// a background keeps only its low three bits (15 gives light grey).
void SetTextColor(Screen& s, uint8_t fg);
void SetTextBackground(Screen& s, uint8_t bg);

void ClearScreen(Screen& s);                // blanks in the current colours, cursor home
void ClearToEndOfLine(Screen& s);           // from the cursor to column 80
void GotoXY(Screen& s, int col, int row);   // ignored when off the screen
void PutText(Screen& s, std::string_view text);  // every byte drawn as its glyph
void NewLine(Screen& s);                    // column 1 of the next row, no scroll
void SetCursorShape(Screen& s, uint8_t start, uint8_t end);

// Reading back, for tests and diagnostics: the characters of a row from col,
// len cells long (to the end of the row when len is 0).
std::string RowText(const Screen& s, int row, int col = 1, int len = 0);

#endif  // CONSOLE_SCREEN_H_
