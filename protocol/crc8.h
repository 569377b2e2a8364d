// The check byte every bus frame ends with: a CRC-8 (reflected polynomial
// 0xCF, from 0, no final inversion), so a frame checked with its own check
// byte comes out 0. The table form is what the driver runs as bytes arrive;
// the bitwise form is there to prove it.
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
