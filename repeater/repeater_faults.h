// The virtual repeater's faults. Those HOST.INI asks for (noise, lost bytes,
// wrong check bytes) are drawn from a random source of our own, seeded by
// VIRTUAL.SEED, so that a run with faults repeats exactly on every host.
// Those no setting can ask for are set by tests directly.
#ifndef REPEATER_REPEATER_FAULTS_H_
#define REPEATER_REPEATER_FAULTS_H_

#include <cstdint>

// The seeded source: splitmix64, small, fast and the same everywhere.
struct FaultRandom {
  uint64_t state = 0;
};

uint64_t NextRandom(FaultRandom& r);
// True with probability p; p of 0 or less draws nothing.
bool Chance(FaultRandom& r, double p);
// A burst of noise on the line: one bit of b flipped.
uint8_t FlipOneBit(FaultRandom& r, uint8_t b);
// b as it crosses a line with the given chance of noise.
uint8_t Noisy(FaultRandom& r, double noise, uint8_t b);
// What a receiver set to other settings than the sender makes of a byte.
uint8_t Garbled(FaultRandom& r);

// Faults for tests: the next cut_replies replies stop after cut_after
// bytes; the next wrong_code_replies carry wrong_code as their reply code
// (with a check byte that fits).
struct RepeaterTestFaults {
  int cut_replies = 0;
  int cut_after = 2;
  int wrong_code_replies = 0;
  uint8_t wrong_code = 0x06;
  // Read frames of this bus address are never answered, on every attempt,
  // as a memory cell that cannot be read (-1: none).
  int32_t unanswered_read_address = -1;
  // Writes to this bus address keep the byte with its lowest bit flipped, as
  // a memory cell that does not hold what it was sent (-1: none).
  int32_t corrupted_write_address = -1;
  // After a write frame of this bus address the busy line is held, as
  // VIRTUAL.BUSY = after-write does after every one, so that a programming
  // fails there while reads go through (-1: none).
  int32_t busy_after_write_address = -1;
  // In the next flipped_echo_frames frames that get this far, the echo of
  // the byte at this position (0 to 4) comes back with its lowest bit
  // flipped, the repeater hearing the byte as sent (-1: none).
  int32_t flipped_echo_position = -1;
  int flipped_echo_frames = 0;
};

#endif  // REPEATER_REPEATER_FAULTS_H_
