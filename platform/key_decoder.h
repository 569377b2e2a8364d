// What the terminal library reads, turned into PC keys: an ordinary key is
// its code page 437 character, an extended key a 0 followed by its scan code.
// Keys the PC keyboard has no code for are dropped.
#ifndef PLATFORM_KEY_DECODER_H_
#define PLATFORM_KEY_DECODER_H_

#include <cstdint>
#include <span>

#include "platform/keyboard.h"

struct PcKey {
  enum Kind : uint8_t { kNone, kChar, kExtended };
  Kind kind = kNone;
  uint8_t code = 0;  // the character, or the scan code of an extended key
  bool operator==(const PcKey&) const = default;
};

// A character typed (already decoded from UTF-8): control keys by their PC
// codes, printable ones by their code page 437 byte when the page has one.
PcKey DecodeCharacter(char32_t ch);
// A key code of the terminal library's keypad mode (KEY_F(1), KEY_UP, ...).
PcKey DecodeKeyCode(int key_code);

// Appends the key to the keyboard buffer; false when there is nothing to add.
bool PushPcKey(Keyboard& k, PcKey key);

// Sequences that terminals send although their terminfo entry names other
// ones (the cursor keys without keypad mode, Shift+Tab without kcbt, the
// Linux console's F1 to F5, ...). The terminal binds each one that its own
// entry leaves free, so these keys work under a slightly wrong TERM too.
struct KeySequence {
  const char* bytes;
  int key_code;
};
std::span<const KeySequence> FallbackKeySequences();

#endif  // PLATFORM_KEY_DECODER_H_
