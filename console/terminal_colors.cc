/*
 * Turns PC attributes into terminal colour pairs and video flags. A scheme is chosen from the
 * limits the terminal reports; pair numbers and styles are then computed from it, so pairs defined
 * under one scheme do not suit styles made under another.
 */
#include "console/terminal_colors.h"

#include <array>

#include "console/screen.h"

namespace {

// Terminal colour numbers of the PC's eight base colours (brown is the
// terminal's yellow, light grey its white).
constexpr std::array<int, 8> kBaseColors = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kBackgrounds = 8;
constexpr int kGreyOnBlack = kLightGray;  // slot of light grey on black

}  // namespace

ColorScheme ChooseColorScheme(int colors, int color_pairs, bool can_blink) {
  ColorScheme s;
  s.blink = can_blink;
  // More than 128 pairs are needed because slots are numbered from 1: the highest is 7 * 16 + 15 +
  // 1 = 128.
  if (colors >= 16 && color_pairs > 16 * kBackgrounds) {
    s.foregrounds = 16;
  } else if (colors >= 8 && color_pairs > 8 * kBackgrounds) {
    s.foregrounds = 8;
  } else if (colors >= 8 && color_pairs >= 8 * kBackgrounds) {
    s.foregrounds = 8;
    s.pair_zero_is_grey = true;
  }
  return s;
}

int TerminalColorOf(uint8_t pc_color) {
  // Bit 3 passes through unchanged: light red, 12, becomes 1 + 8 = 9.
  return kBaseColors[pc_color & 7] + (pc_color & 8);
}

int PairNumber(const ColorScheme& scheme, int fg, int bg) {
  int slot = bg * scheme.foregrounds + fg;
  if (!scheme.pair_zero_is_grey) return slot + 1;
  // Slots 7 and 0 swap, so the numbers stay distinct and within 0 to 63.
  if (slot == kGreyOnBlack) return 0;
  if (slot == 0) return kGreyOnBlack;
  return slot;
}

CellStyle StyleOf(const ColorScheme& scheme, uint8_t attr) {
  CellStyle st;
  uint8_t fg = AttrForeground(attr);
  uint8_t bg = AttrBackground(attr);
  st.blink = scheme.blink && AttrBlinks(attr);
  if (scheme.foregrounds == 16) {
    st.pair = PairNumber(scheme, fg, bg);
  } else if (scheme.foregrounds == 8) {
    st.pair = PairNumber(scheme, fg & 7, bg);
    st.bold = (fg & 8) != 0;
  } else {
    st.bold = (fg & 8) != 0;
    st.reverse = bg != kBlack;
  }
  return st;
}
