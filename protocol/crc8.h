// The check byte of a bus frame: a CRC-8 computed least significant bit
// first, reflected polynomial 0xCF (x^8 + x^7 + x^6 + x^5 + x^4 + x + 1),
// starting from 0, with no final inversion. Over a correct frame including
// its check byte it comes out 0; over the letters "abc" it gives 0x48.
//
// Two forms of the same function: bit by bit, and a byte at a time with an
// eight-entry table and shifts, which the driver uses as bytes arrive.
#ifndef PROTOCOL_CRC8_H_
#define PROTOCOL_CRC8_H_

#include <array>
#include <cstdint>
#include <span>

constexpr uint8_t kCheckPolynomial = 0xCF;
using CheckTable = std::array<uint8_t, 8>;
constexpr CheckTable kCheckTable = {0x00, 0x99, 0xAC, 0x35, 0xC7, 0x5E, 0x6B, 0xF2};

// Adds one byte to a running check.
uint8_t CheckAddBitwise(uint8_t check, uint8_t byte);
uint8_t CheckAddByTable(uint8_t check, uint8_t byte, const CheckTable& table);

// The check over a run of bytes, from 0.
uint8_t FrameCheck(std::span<const uint8_t> bytes);

#endif  // PROTOCOL_CRC8_H_
