/*
 * Folds bytes into a running check, either bit by bit or with shifts and an eight-entry table;
 * FrameCheck chains the table form from 0.
 */
#include "protocol/crc8.h"

uint8_t CheckAddBitwise(uint8_t check, uint8_t byte) {
  uint8_t c = check ^ byte;
  for (int i = 0; i < 8; ++i) {
    c = (c & 1) != 0 ? static_cast<uint8_t>((c >> 1) ^ kCheckPolynomial) : static_cast<uint8_t>(c >> 1);
  }
  return c;
}

uint8_t CheckAddByTable(uint8_t check, uint8_t byte, const CheckTable& table) {
  uint8_t x = check ^ byte;
  // Bit 6 of t repeats bit 7 of x, which the shift moved to bit 5.
  uint8_t t = static_cast<uint8_t>((x >> 2) | ((x & 0x80) >> 1));
  uint8_t y = x ^ t;
  uint8_t h = static_cast<uint8_t>((y << 1) & 0xF0);
  uint8_t l = static_cast<uint8_t>((y >> 1) & 0x0F);
  if ((y & 0x80) != 0) l ^= 0x0F;
  // For x = 0x01, h and l are 0 and entry 1 gives 0x99, as eight bitwise steps do.
  return static_cast<uint8_t>((h | l) ^ table[x & 7]);
}

uint8_t FrameCheck(std::span<const uint8_t> bytes) {
  uint8_t c = 0;
  for (uint8_t b : bytes) c = CheckAddByTable(c, b, kCheckTable);
  return c;
}
