/*
 * Checks the key tables, the character rules and the bytes that end up in the keyboard buffer.
 * Expected keys are built with the same small helpers as in the decoder, and a default DecodedKey
 * stands for one that is dropped.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <curses.h>

namespace {

constexpr DecodedKey Char(uint8_t c) { return DecodedKey{DecodedKey::kChar, c}; }
constexpr DecodedKey Ext(uint8_t scan) { return DecodedKey{DecodedKey::kExtended, scan}; }
constexpr DecodedKey kDropped{};

TEST(KeyDecoder, KeyCodesGiveThePcScanCodes) {
  // The scan codes are written as numbers, not as the kScan constants, so a wrong constant fails
  // here as well.
  struct Case { int key_code; DecodedKey key; } cases[] = {
      {KEY_F(1), Ext(59)},  {KEY_F(2), Ext(60)},  {KEY_F(5), Ext(63)},
      {KEY_F(10), Ext(68)}, {KEY_UP, Ext(72)},    {KEY_DOWN, Ext(80)},
      {KEY_LEFT, Ext(75)},  {KEY_RIGHT, Ext(77)}, {KEY_HOME, Ext(71)},
      {KEY_END, Ext(79)},   {KEY_PPAGE, Ext(73)}, {KEY_NPAGE, Ext(81)},
      {KEY_IC, Ext(82)},    {KEY_DC, Ext(83)},    {KEY_BTAB, Ext(15)},
      {KEY_FIND, Ext(71)},  {KEY_SELECT, Ext(79)}, {KEY_A1, Ext(71)},
      {KEY_C3, Ext(81)},
      {KEY_ENTER, Char(13)}, {KEY_BACKSPACE, Char(8)},
      {KEY_MOUSE, kDropped}, {KEY_F(20), kDropped}, {KEY_PRINT, kDropped},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeKeyCode(c.key_code), c.key) << c.key_code;
}

TEST(KeyDecoder, CharactersGiveThePcCodes) {
  struct Case { char32_t ch; DecodedKey key; } cases[] = {
      {U'a', Char('a')},  {U'Z', Char('Z')},  {U'8', Char('8')},
      {U' ', Char(' ')},  {U'~', Char('~')},
      {U'\r', Char(13)},  {U'\n', Char(13)},  {0x7F, Char(8)},
      {U'\b', Char(8)},   {U'\t', Char(9)},   {0x1B, Char(27)},
      {0x01, Char(1)},    // Ctrl+A, as the PC gives it
      {U'é', Char(130)},  {U'ü', Char(129)},  {U'£', Char(156)},
      {U'€', kDropped},   {U'ж', kDropped},   {0x85, kDropped},
      {0, kDropped},
  };
  for (const Case& c : cases) {
    // Cast to an integer because C++20 does not allow a char32_t to be written to a char stream.
    EXPECT_EQ(DecodeCharacter(c.ch), c.key) << static_cast<uint32_t>(c.ch);
  }
}

TEST(KeyDecoder, PushWritesOneOrTwoBytes) {
  Keyboard k;
  EXPECT_TRUE(PushDecodedKey(k, Char('x')));
  EXPECT_TRUE(PushDecodedKey(k, Ext(kScanF10)));
  EXPECT_FALSE(PushDecodedKey(k, kDropped));
  ASSERT_EQ(k.buffer.size(), 3u);
  EXPECT_EQ(k.buffer[0], 'x');
  EXPECT_EQ(k.buffer[1], 0);
  EXPECT_EQ(k.buffer[2], kScanF10);
}

TEST(KeyDecoder, EveryFallbackSequenceIsAnEscapeSequenceOfAPcKey) {
  std::set<std::string> seen;
  for (const KeySequence& s : FallbackKeySequences()) {
    std::string bytes = s.bytes;
    EXPECT_GE(bytes.size(), 3u) << bytes;
    EXPECT_EQ(bytes[0], '\033') << bytes;
    // A repeated sequence would have no effect, since the terminal leaves one alone once it is
    // bound to a key that decodes. The message drops the leading Esc so that printing it does not
    // send the sequence to the terminal.
    EXPECT_TRUE(seen.insert(bytes).second) << "twice: " << bytes.substr(1);
    // Ties the two tables together: a fallback bound to a code that DecodeKeyCode does not know
    // would be a dead key.
    EXPECT_NE(DecodeKeyCode(s.key_code).kind, DecodedKey::kNone) << bytes.substr(1);
  }
  EXPECT_TRUE(seen.count("\033[Z")) << "Shift+Tab without kcbt";
}

}  // namespace
