// Keys waiting to be read, in the byte form the programs were written for:
// a plain key gives one byte, its character; a function or cursor key gives
// two, 0 and then its scan code. The terminal, or a test's script, puts keys
// in; the programs take them out in order.
#ifndef CONSOLE_KEYBOARD_H_
#define CONSOLE_KEYBOARD_H_

#include <cstdint>
#include <deque>

// Scan codes of the extended keys that the terminal produces.
enum ScanCode : uint8_t {
  kScanShiftTab = 15,
  kScanF1 = 59, kScanF2 = 60, kScanF3 = 61, kScanF4 = 62, kScanF5 = 63,
  kScanF6 = 64, kScanF7 = 65, kScanF8 = 66, kScanF9 = 67, kScanF10 = 68,
  kScanHome = 71, kScanUp = 72, kScanPgUp = 73, kScanLeft = 75,
  kScanRight = 77, kScanEnd = 79, kScanDown = 80, kScanPgDn = 81,
  kScanIns = 82, kScanDel = 83,
};

// Character codes of the control keys.
enum KeyChar : uint8_t {
  kKeyBackspace = 8, kKeyTab = 9, kKeyEnter = 13, kKeyEsc = 27,
};

struct Keyboard {
  std::deque<uint8_t> buffer;
};

inline bool KeyboardHasByte(const Keyboard& k) { return !k.buffer.empty(); }
void KeyboardPushChar(Keyboard& k, uint8_t ch);
void KeyboardPushExtended(Keyboard& k, uint8_t scan);
uint8_t KeyboardTakeByte(Keyboard& k);  // the buffer must not be empty

#endif  // CONSOLE_KEYBOARD_H_
