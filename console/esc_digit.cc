#include "console/esc_digit.h"

#include <algorithm>

namespace {

void HandOnHeldEsc(EscDigitKeys& e, Keyboard& keyboard) {
  KeyboardPushChar(keyboard, kKeyEsc);
  e.esc_held = false;
}

// The function key a digit after Esc stands for, or 0.
uint8_t FunctionKeyOf(uint8_t ch) {
  if (ch == '0') return kScanF10;
  if (ch >= '1' && ch <= '9') return static_cast<uint8_t>(kScanF1 + (ch - '1'));
  return 0;
}

}  // namespace

void PassEscDigitKeys(EscDigitKeys& e, Keyboard& keyboard, uint64_t now_us) {
  // A key seen only after the second is a key of its own.
  if (e.esc_held && now_us >= e.esc_due_us) HandOnHeldEsc(e, keyboard);
  std::deque<uint8_t>& in = e.typed.buffer;
  while (!in.empty()) {
    const uint8_t b = in.front();
    in.pop_front();
    if (b == 0 && !in.empty()) {  // an extended key: its scan code follows
      const uint8_t scan = in.front();
      in.pop_front();
      if (e.esc_held) HandOnHeldEsc(e, keyboard);
      KeyboardPushExtended(keyboard, scan);
      continue;
    }
    if (e.esc_held) {
      e.esc_held = false;
      if (b == kKeyEsc) {  // Esc twice: one Esc, at once
        KeyboardPushChar(keyboard, kKeyEsc);
        continue;
      }
      if (uint8_t f = FunctionKeyOf(b); f != 0) {
        KeyboardPushExtended(keyboard, f);
        continue;
      }
      KeyboardPushChar(keyboard, kKeyEsc);
    }
    if (b == kKeyEsc) {
      e.esc_held = true;
      e.esc_due_us = now_us + kEscDigitWindowUs;
      continue;
    }
    KeyboardPushChar(keyboard, b);
  }
}

int EscDigitWaitMs(const EscDigitKeys& e, uint64_t now_us, int wanted_ms) {
  if (!e.esc_held || wanted_ms <= 0) return wanted_ms;
  if (now_us >= e.esc_due_us) return 0;
  const uint64_t left_ms = (e.esc_due_us - now_us + 999) / 1000;
  return static_cast<int>(std::min<uint64_t>(left_ms, static_cast<uint64_t>(wanted_ms)));
}
