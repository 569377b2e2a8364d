/*
 * Turns one 64-bit state into fault decisions; each draw advances it, so an added or reordered
 * draw shifts the faults that follow.
 */
#include "repeater/repeater_faults.h"

uint64_t NextRandom(FaultRandom& r) {
  uint64_t z = (r.state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

bool Chance(FaultRandom& r, double p) {
  if (p <= 0) return false;
  // 53 bits fit a double exactly and the result stays below 1, so p = 1 always hits.
  return static_cast<double>(NextRandom(r) >> 11) * 0x1.0p-53 < p;
}

uint8_t FlipOneBit(FaultRandom& r, uint8_t b) {
  return static_cast<uint8_t>(b ^ (1u << (NextRandom(r) % 8)));
}

uint8_t Noisy(FaultRandom& r, double noise, uint8_t b) {
  return Chance(r, noise) ? FlipOneBit(r, b) : b;
}

uint8_t Garbled(FaultRandom& r) { return static_cast<uint8_t>(NextRandom(r)); }
