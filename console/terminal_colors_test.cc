/*
 * Checks the path from a PC attribute to a terminal style in stages: the colour order, the scheme
 * chosen for different terminals, the pair numbers under each colour scheme, and the finished
 * styles. The schemes come from ChooseColorScheme rather than being filled in by hand, so the
 * later tests also depend on its choices.
 */
#include "console/terminal_colors.h"

#include <gtest/gtest.h>

#include <set>

#include "console/screen.h"

namespace {

TEST(TerminalColors, PcColourOrderBecomesTerminalOrder) {
  // Terminal: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) {
    EXPECT_EQ(TerminalColorOf(static_cast<uint8_t>(pc)), expected[pc]) << pc;
  }
}

TEST(TerminalColors, SchemeFollowsWhatTheTerminalHas) {
  struct Case { int colors, pairs; int foregrounds; bool pair_zero_is_grey; } cases[] = {
      {256, 65536, 16, false},  // xterm-256color
      {16, 256, 16, false},     // xterm-16color
      {8, 64, 8, true},         // the Linux console
      {8, 256, 8, false},
      {0, 0, 0, false},         // no colours
      {8, 16, 0, false},        // too few pairs
  };
  // With 8 colours, 64 pairs are just enough if pair 0 is used as well; 16 are not, and the scheme
  // falls back to no colours.
  for (const Case& c : cases) {
    ColorScheme s = ChooseColorScheme(c.colors, c.pairs, true);
    EXPECT_EQ(s.foregrounds, c.foregrounds) << c.colors << "/" << c.pairs;
    EXPECT_EQ(s.pair_zero_is_grey, c.pair_zero_is_grey) << c.colors << "/" << c.pairs;
  }
}

TEST(TerminalColors, EveryCombinationHasAPairOfItsOwnWithinTheLimit) {
  struct Case { int colors, pairs; } cases[] = {{256, 65536}, {16, 256}, {8, 64}, {8, 256}};
  for (const Case& c : cases) {
    ColorScheme s = ChooseColorScheme(c.colors, c.pairs, false);
    std::set<int> pairs;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < s.foregrounds; ++fg) {
        int p = PairNumber(s, fg, bg);
        EXPECT_GE(p, 0);
        // Pair numbers end at pairs - 1: with 64 pairs the highest slot is 7 * 8 + 7 = 63.
        EXPECT_LT(p, c.pairs);
        // insert reports false when the number is already in the set, so two combinations that
        // share a pair fail here.
        EXPECT_TRUE(pairs.insert(p).second) << fg << " on " << bg;
        // Pair 0 is fixed as light grey on black: only that may use it, and
        // only when the pairs are too few otherwise.
        EXPECT_EQ(p == 0, s.pair_zero_is_grey && fg == kLightGray && bg == kBlack)
            << fg << " on " << bg;
      }
    }
  }
}

TEST(TerminalColors, StylesOnEachKindOfTerminal) {
  ColorScheme sixteen = ChooseColorScheme(256, 65536, true);
  ColorScheme eight = ChooseColorScheme(8, 64, false);
  ColorScheme mono = ChooseColorScheme(0, 0, true);
  uint8_t frame = Attr(kLightRed, kBlack);
  uint8_t key_bar = Attr(kBlack, kLightGray);
  uint8_t alert = Attr(kWhite, kBlack, true);

  EXPECT_EQ(StyleOf(sixteen, frame), (CellStyle{PairNumber(sixteen, kLightRed, kBlack)}));
  // The style's fields are pair, bold, blink and reverse; bold stays false because 16 foregrounds
  // include the bright ones.
  EXPECT_EQ(StyleOf(sixteen, alert),
            (CellStyle{PairNumber(sixteen, kWhite, kBlack), false, true, false}));
  // Light red, 12, loses bit 3 and becomes red, 4, with bold in its place.
  EXPECT_EQ(StyleOf(eight, frame), (CellStyle{PairNumber(eight, kRed, kBlack), true}));
  // White, 15, folds to light grey, 7, which on black has pair 0 when there are 64 pairs.
  EXPECT_EQ(StyleOf(eight, alert), (CellStyle{0, true, false, false})) << "no blink to be had";
  EXPECT_EQ(StyleOf(mono, key_bar), (CellStyle{0, false, false, true}));
  EXPECT_EQ(StyleOf(mono, alert), (CellStyle{0, true, true, false}));
}

}  // namespace
