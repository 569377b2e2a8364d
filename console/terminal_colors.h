// How a PC attribute byte shows on a terminal: which colour pair, and
// whether bold, blink or reverse video stand in for what the terminal lacks.
//
// The PC numbers its colours 0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8 to 15 the bright ones; terminals number
// red and blue the other way round. A terminal with 16 colours or more shows
// the 16 foregrounds as such; one with 8 shows a bright foreground as bold;
// one without colours (or without enough pairs) shows a light background as
// reverse video and a bright foreground as bold.
#ifndef CONSOLE_TERMINAL_COLORS_H_
#define CONSOLE_TERMINAL_COLORS_H_

#include <cstdint>

struct ColorScheme {
  int foregrounds = 0;            // 16, 8, or 0 for no colours
  bool pair_zero_is_grey = false;  // only 8 x 8 - 1 pairs: see PairNumber
  bool blink = false;             // the terminal can blink
};

struct CellStyle {
  int pair = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// colors and color_pairs as the terminal reports them (0 without colours).
ColorScheme ChooseColorScheme(int colors, int color_pairs, bool can_blink);

// The terminal's colour number (0 to 15) of a PC colour (0 to 15).
int TerminalColorOf(uint8_t pc_color);

// The pair that shows foreground index fg (0 to foregrounds - 1) on PC
// background bg (0 to 7). Pair 0 cannot be redefined: it is the terminal's
// light grey on black, so when the pairs are too few for 1 + 8 x 8 the
// combination light grey on black takes pair 0 and black on black its slot.
int PairNumber(const ColorScheme& scheme, int fg, int bg);

CellStyle StyleOf(const ColorScheme& scheme, uint8_t attr);

#endif  // CONSOLE_TERMINAL_COLORS_H_
