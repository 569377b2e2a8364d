/*
 * Checks the code page table in both directions: bytes to glyphs, and typed characters back to
 * bytes, with -1 for those the page lacks.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

TEST(Cp437, FrameAndShadeGlyphs) {
  struct Case { uint8_t ch; char32_t u; } cases[] = {
      {201, U'╔'}, {205, U'═'}, {187, U'╗'}, {186, U'║'}, {200, U'╚'},
      {188, U'╝'}, {204, U'╠'}, {185, U'╣'}, {203, U'╦'}, {202, U'╩'},
      {177, U'▒'}, {17, U'◄'}, {'A', U'A'}, {' ', U' '}, {0, U' '},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.ch), c.u) << int(c.ch);
}

TEST(Cp437, ControlBytesHaveVisibleGlyphs) {
  // No byte may reach the terminal as a control character.
  for (int b = 0; b < 256; ++b) {
    char32_t u = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_GE(u, 0x20u) << b;
    // Together these bounds rule out 0 to 31, DEL and the second control range, 128 to 159.
    EXPECT_FALSE(u >= 0x7F && u < 0xA0) << b;
  }
}

TEST(Cp437, TypedCharactersMapBack) {
  EXPECT_EQ(UnicodeToCp437(U'a'), 'a');
  EXPECT_EQ(UnicodeToCp437(U'é'), 130);
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  EXPECT_EQ(UnicodeToCp437(0x1B), -1);
}
