/*
 * Holds the table form of the check to the bitwise form, then FrameCheck to known frames and to a
 * run of generated ones.
 */
#include "protocol/crc8.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace {

// All 65536 pairs are tried, so a wrong entry in kCheckTable shows up here.
TEST(Crc8Test, BothFormsAgreeForEveryCheckAndByte) {
  for (int check = 0; check < 256; ++check) {
    for (int byte = 0; byte < 256; ++byte) {
      auto c = static_cast<uint8_t>(check);
      auto b = static_cast<uint8_t>(byte);
      ASSERT_EQ(CheckAddByTable(c, b, kCheckTable), CheckAddBitwise(c, b)) << check << " " << byte;
    }
  }
}

TEST(Crc8Test, KnownValues) {
  constexpr std::string_view kAbc = "abc";
  std::array<uint8_t, 3> abc{};
  for (size_t i = 0; i < 3; ++i) abc[i] = static_cast<uint8_t>(kAbc[i]);
  EXPECT_EQ(FrameCheck(abc), 0x48);

  struct Frame {
    std::array<uint8_t, 4> bytes;
    uint8_t check;
  };
  const Frame frames[] = {
      {{0x00, 0x01, 0x05, 0x08}, 0x37}, {{0x00, 0x01, 0x01, 0x08}, 0x0C},
      {{0x00, 0x01, 0x06, 0x08}, 0x8C}, {{0x00, 0x01, 0x09, 0x08}, 0x7A},
      {{0x00, 0x00, 0x00, 0x08}, 0x15}, {{0x01, 0x01, 0x03, 0x08}, 0x08},
      {{0x01, 0x00, 0x03, 0x08}, 0x78}, {{0x03, 0x01, 0x03, 0x5A}, 0x14},
      {{0x04, 0x12, 0x03, 0x5A}, 0xE4},
  };
  for (const Frame& f : frames) {
    EXPECT_EQ(FrameCheck(f.bytes), f.check);
    std::array<uint8_t, 5> whole = {f.bytes[0], f.bytes[1], f.bytes[2], f.bytes[3], f.check};
    // Adding a check to itself leaves x at 0, and table entry 0 is 0x00, so the whole frame gives
    // 0.
    EXPECT_EQ(FrameCheck(whole), 0);
  }
}

TEST(Crc8Test, AnyFrameFollowedByItsCheckGivesZero) {
  // The fixed seed gives the same frames on each run.
  uint32_t x = 12345;
  for (int n = 0; n < 2000; ++n) {
    std::array<uint8_t, 5> f{};
    for (size_t i = 0; i < 4; ++i) {
      x = x * 1103515245u + 12345u;
      // The lowest bits of such a generator repeat after a few steps, so bits 16 to 23 are taken.
      f[i] = static_cast<uint8_t>(x >> 16);
    }
    f[4] = FrameCheck(std::span(f).first(4));
    ASSERT_EQ(FrameCheck(f), 0);
  }
}

}  // namespace
