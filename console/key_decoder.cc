/*
 * Turns characters and curses key codes into PC keys and appends them to the keyboard buffer.
 * Decoding and pushing are separate steps, so the terminal can inspect a key before it is stored.
 * The fallback sequences lead into the same path: once bound, they arrive as key codes and go
 * through DecodeKeyCode.
 */
#include "console/key_decoder.h"

#include <array>

#include "console/cp437.h"

#include <curses.h>

namespace {

constexpr DecodedKey Char(uint8_t c) { return DecodedKey{DecodedKey::kChar, c}; }
constexpr DecodedKey Ext(uint8_t scan) { return DecodedKey{DecodedKey::kExtended, scan}; }

struct KeyCodeMapping {
  int key_code;
  DecodedKey key;
};

// F11 and F12 give the codes of the enhanced keyboard; the keypad's corner
// keys (with Num Lock off) give the keys printed on them.
constexpr std::array<KeyCodeMapping, 29> kKeyCodes = {{
    {KEY_F(1), Ext(kScanF1)},   {KEY_F(2), Ext(kScanF2)},
    {KEY_F(3), Ext(kScanF3)},   {KEY_F(4), Ext(kScanF4)},
    {KEY_F(5), Ext(kScanF5)},   {KEY_F(6), Ext(kScanF6)},
    {KEY_F(7), Ext(kScanF7)},   {KEY_F(8), Ext(kScanF8)},
    {KEY_F(9), Ext(kScanF9)},   {KEY_F(10), Ext(kScanF10)},
    {KEY_F(11), Ext(133)},      {KEY_F(12), Ext(134)},
    {KEY_UP, Ext(kScanUp)},     {KEY_DOWN, Ext(kScanDown)},
    {KEY_LEFT, Ext(kScanLeft)}, {KEY_RIGHT, Ext(kScanRight)},
    {KEY_HOME, Ext(kScanHome)}, {KEY_END, Ext(kScanEnd)},
    {KEY_PPAGE, Ext(kScanPgUp)}, {KEY_NPAGE, Ext(kScanPgDn)},
    {KEY_IC, Ext(kScanIns)},    {KEY_DC, Ext(kScanDel)},
    {KEY_BTAB, Ext(kScanShiftTab)},
    {KEY_A1, Ext(kScanHome)},   {KEY_A3, Ext(kScanPgUp)},
    {KEY_C1, Ext(kScanEnd)},    {KEY_C3, Ext(kScanPgDn)},
    {KEY_ENTER, Char(kKeyEnter)}, {KEY_BACKSPACE, Char(kKeyBackspace)},
}};

// Some terminals send Home and End as the "Find" and "Select" keys.
constexpr std::array<KeyCodeMapping, 2> kKeyCodeAliases = {{
    {KEY_FIND, Ext(kScanHome)}, {KEY_SELECT, Ext(kScanEnd)},
}};

// Each key code used here must also be in one of the tables above, or the bound sequence would
// produce a key that is dropped. The array size must match the rows: too small does not compile,
// and too large leaves entries whose bytes pointer is null.
constexpr std::array<KeySequence, 41> kFallbackSequences = {{
    {"\033[Z", KEY_BTAB},
    {"\033[A", KEY_UP},    {"\033[B", KEY_DOWN},
    {"\033[C", KEY_RIGHT}, {"\033[D", KEY_LEFT},
    {"\033OA", KEY_UP},    {"\033OB", KEY_DOWN},
    {"\033OC", KEY_RIGHT}, {"\033OD", KEY_LEFT},
    {"\033[H", KEY_HOME},  {"\033OH", KEY_HOME},
    {"\033[1~", KEY_HOME}, {"\033[7~", KEY_HOME},
    {"\033[F", KEY_END},   {"\033OF", KEY_END},
    {"\033[4~", KEY_END},  {"\033[8~", KEY_END},
    {"\033[2~", KEY_IC},   {"\033[3~", KEY_DC},
    {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
    {"\033OM", KEY_ENTER},
    {"\033OP", KEY_F(1)},  {"\033OQ", KEY_F(2)},
    {"\033OR", KEY_F(3)},  {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)},
    {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
    {"\033[[A", KEY_F(1)}, {"\033[[B", KEY_F(2)},
    {"\033[[C", KEY_F(3)}, {"\033[[D", KEY_F(4)},
    {"\033[[E", KEY_F(5)},
    {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)},
    {"\033[18~", KEY_F(7)}, {"\033[19~", KEY_F(8)},
    {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)},
}};

}  // namespace

DecodedKey DecodeCharacter(char32_t ch) {
  switch (ch) {
    case 0:
      return DecodedKey{};  // a lone 0 would read as the prefix of an extended key
    case '\b':
    case 0x7F:
      return Char(kKeyBackspace);
    // Ctrl+J sends '\n', so it too arrives as Enter.
    case '\n':
    case '\r':
      return Char(kKeyEnter);
    default:
      break;
  }
  // Tab, Esc and the Ctrl+letter codes are the PC's own.
  if (ch < 0x20) return Char(static_cast<uint8_t>(ch));
  // For example é gives 130, while € has no byte, comes back as -1 and is dropped.
  int b = UnicodeToCp437(ch);
  if (b < 0) return DecodedKey{};
  return Char(static_cast<uint8_t>(b));
}

// Looks in the main table, then in the aliases; a code in neither gives kNone. The terminal also
// uses that kNone to decide whether a sequence already bound to some other key may be rebound, so
// adding a code to a table also protects its existing bindings.
DecodedKey DecodeKeyCode(int key_code) {
  for (const KeyCodeMapping& m : kKeyCodes) {
    if (m.key_code == key_code) return m.key;
  }
  for (const KeyCodeMapping& m : kKeyCodeAliases) {
    if (m.key_code == key_code) return m.key;
  }
  return DecodedKey{};
}

// An extended key adds two bytes, a character one. The result tells the terminal's poll whether a
// key really came in; after a dropped key it may go on waiting.
bool PushDecodedKey(Keyboard& k, DecodedKey key) {
  switch (key.kind) {
    case DecodedKey::kChar:
      KeyboardPushChar(k, key.code);
      return true;
    case DecodedKey::kExtended:
      KeyboardPushExtended(k, key.code);
      return true;
    case DecodedKey::kNone:
      break;
  }
  return false;
}

std::span<const KeySequence> FallbackKeySequences() { return kFallbackSequences; }
