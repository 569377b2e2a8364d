// What the terminal library reads, turned into PC keys: an ordinary key is
// its code page 437 character, an extended key a 0 followed by its scan code.
// Keys the PC keyboard has no code for are dropped.
#ifndef CONSOLE_KEY_DECODER_H_
#define CONSOLE_KEY_DECODER_H_

#include <cstdint>
#include <span>

#include "console/keyboard.h"

// A key on its way into the keyboard buffer; kNone when the PC has no code
// for it. (ReadPcKey's PcKey is the key as a program takes it out again.)
struct DecodedKey {
  enum Kind : uint8_t { kNone, kChar, kExtended };
  Kind kind = kNone;
  uint8_t code = 0;  // the character, or the scan code of an extended key
  bool operator==(const DecodedKey&) const = default;
};

// A character typed (already decoded from UTF-8): control keys by their PC
// codes, printable ones by their code page 437 byte when the page has one.
DecodedKey DecodeCharacter(char32_t ch);
// A key code of the terminal library's keypad mode (KEY_F(1), KEY_UP, ...).
DecodedKey DecodeKeyCode(int key_code);

// Appends the key to the keyboard buffer; false when there is nothing to add.
bool PushDecodedKey(Keyboard& k, DecodedKey key);

// Sequences that terminals send although their terminfo entry names other
// ones (the cursor keys without keypad mode, Shift+Tab without kcbt, the
// Linux console's F1 to F5, ...). The terminal binds each one that its own
// entry leaves free, so these keys work under a slightly wrong TERM too.
struct KeySequence {
  const char* bytes;
  int key_code;
};
std::span<const KeySequence> FallbackKeySequences();

#endif  // CONSOLE_KEY_DECODER_H_
