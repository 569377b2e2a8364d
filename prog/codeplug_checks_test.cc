/*
 * Runs the checksum and limit checks on a freshly initialised image, and looks at the bytes they
 * leave as well as the text and tones they produce.
 */
#include "prog/codeplug_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "prog/programmer_tables.h"
#include "tests/harness/test_platform.h"

namespace {

struct ImageTest : ::testing::Test {
  // The constructor body runs after all members exist, so im can be filled here although it is
  // declared below.
  ImageTest() { InitCodeplugBlocks(im, 0, kLastBlock, 0, kBlockSize - 1); }
  TestPlatform tp;
  Shell sh{&tp.p, &kProgrammerTables, {}};
  CodeplugImage im;
};

TEST_F(ImageTest, VerifyWritesOnlyOnMismatch) {
  // The stored sum is made right first, so the later mismatch comes from the change to byte 1
  // alone.
  SetChecksum(im);
  EXPECT_TRUE(VerifyChecksum(sh, im));
  EXPECT_EQ(Text(tp.p, 44, 4, 20), std::string(20, ' '));
  im.bytes[1] = 0;
  EXPECT_FALSE(VerifyChecksum(sh, im));
  EXPECT_EQ(Text(tp.p, 44, 4, 19), "checksum fail: 439 ");
  EXPECT_EQ(im.bytes[1], 0);  // nothing corrected
}

TEST_F(ImageTest, LimitsZeroOutOfRangeBytesAndReportOnce) {
  // Some rows test a limit from both sides: in block 1, byte 8 keeps a 2 while a 3 becomes 0.
  struct Case { int block, byte; uint8_t value; uint8_t after; } cases[] = {
      {0, kCloakwireByte, 5, 0}, {0, kCloakwireByte, 3, 3}, {0, kCloakwireByte, 4, 4},
      {0, 9, 1, 0}, {1, 8, 3, 0}, {1, 8, 2, 2}, {1, 16, 1, 0}, {1, 22, 6, 0},
      {1, 23, 255, 255}, {1, 30, 255, 255},
  };
  for (const Case& c : cases) {
    CodeplugImage copy = im;
    ImageByte(copy, c.block, c.byte) = c.value;
    // A fresh platform for each case starts the tone count at zero and leaves no earlier message
    // on the screen.
    TestPlatform t2;
    Shell s2{&t2.p, &kProgrammerTables, {}};
    bool changed = CheckCodeplugLimits(s2, copy);
    EXPECT_EQ(ImageByte(copy, c.block, c.byte), c.after) << c.block << "/" << c.byte;
    EXPECT_EQ(changed, c.value != c.after);
    EXPECT_EQ(t2.p.tones_started, changed ? 1 : 0);
    if (changed) {
      EXPECT_EQ(Text(t2.p, 44, 5, 36), "EEPROM Corrupted !  Data modified   ");
    }
  }
}

TEST_F(ImageTest, CountAbove128BecomesOneAndOnlyBlocksZeroAndOneAreChecked) {
  im.bytes[kModeCountByte] = 200;
  // The 9 survives because the count has dropped from 200 to 1 and block 2 is not checked, so the
  // true result comes from the count.
  ImageByte(im, 2, 8) = 9;  // out of range, but beyond the new count
  EXPECT_TRUE(CheckCodeplugLimits(sh, im));
  EXPECT_EQ(ModeCount(im), 1);
  EXPECT_EQ(ImageByte(im, 2, 8), 9);
}

TEST_F(ImageTest, CountZeroPassesTheLimits) {
  im.bytes[kModeCountByte] = 0;
  EXPECT_FALSE(CheckCodeplugLimits(sh, im));
  EXPECT_EQ(ModeCount(im), 0);
}

}  // namespace
