// Esc and a digit for a function key. Some desktop terminal emulators keep
// F1 and F10 for their own help and menu; with HOST.INI's KEYS = esc-digit,
// Esc followed within a second by 1 to 9 stands for F1 to F9, and by 0 for
// F10, as full-screen file managers let their users type them.
//
// Esc has a meaning of its own on several screens, so an Esc is held back
// until the next key shows what it was: a digit makes the function key; Esc
// again gives one Esc at once; any other key, or a second without a key,
// gives the Esc and then that key. Time is the program's clock, so tests run
// it on the virtual one.
#ifndef CONSOLE_ESC_DIGIT_H_
#define CONSOLE_ESC_DIGIT_H_

#include <cstdint>

#include "console/keyboard.h"

// How long after an Esc a digit still makes a function key.
constexpr uint64_t kEscDigitWindowUs = 1'000'000;

struct EscDigitKeys {
  Keyboard typed;            // keys from the terminal, not yet looked at
  bool esc_held = false;     // an Esc waits for the key after it
  uint64_t esc_due_us = 0;   // when a held Esc is handed on by itself
};

// Hands the typed keys on to keyboard, an Esc and a digit as the function
// key; a held Esc whose second has passed by now_us is handed on as Esc.
void PassEscDigitKeys(EscDigitKeys& e, Keyboard& keyboard, uint64_t now_us);

// The longest a wait for input of wanted_ms may sleep so that a held Esc
// is handed on in time: wanted_ms while none is held.
int EscDigitWaitMs(const EscDigitKeys& e, uint64_t now_us, int wanted_ms);

#endif  // CONSOLE_ESC_DIGIT_H_
