/*
 * Queues key bytes first in, first out; an extended key's 0 goes in before its scan code.
 */
#include "console/keyboard.h"

#include <cassert>

void KeyboardPushChar(Keyboard& k, uint8_t ch) { k.buffer.push_back(ch); }

void KeyboardPushExtended(Keyboard& k, uint8_t scan) {
  k.buffer.push_back(0);
  k.buffer.push_back(scan);
}

uint8_t KeyboardTakeByte(Keyboard& k) {
  assert(!k.buffer.empty());
  uint8_t b = k.buffer.front();
  k.buffer.pop_front();
  return b;
}
