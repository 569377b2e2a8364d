/*
 * Checks the image functions against hand-worked bytes. The fixture starts each of its tests from
 * a fully default image, and the tests then plant values in chosen bytes to show how far the
 * checksum and the sync reach and what a delete or a reset leaves alone. The comparison test
 * starts from a zeroed image instead.
 */
#include "codeplug/codeplug_image.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The default count is 1, so a test that needs more records raises it first; the names of all 128
// records are already in place.
struct ImageTest : ::testing::Test {
  ImageTest() { InitCodeplugBlocks(im, 0, kLastBlock, 0, kBlockSize - 1); }
  CodeplugImage im;
};

std::string Name(const CodeplugImage& im, int block) {
  return std::string(reinterpret_cast<const char*>(&im.bytes[static_cast<size_t>(block * kBlockSize)]),
                     kModeNameLength);
}

// The count adds 1 and the name of record 1 adds 438, which makes 439, or 1 x 256 + 183. The names
// of records 2 to 128 lie past the count and add nothing.
TEST_F(ImageTest, DefaultImageHasOneModeAndChecksum439) {
  SetChecksum(im);
  EXPECT_EQ(im.bytes[0], 1);
  EXPECT_EQ(im.bytes[1], 183);
  EXPECT_EQ(ModeCount(im), 1);
  EXPECT_EQ(Name(im, 1), "MODE   1");
  EXPECT_EQ(Name(im, 12), "MODE  12");
  EXPECT_EQ(Name(im, 128), "MODE 128");
  for (int b = 129; b <= kLastBlock; ++b) {
    for (int j = 0; j < kBlockSize; ++j) EXPECT_EQ(ImageByte(im, b, j), 0);
  }
}

TEST_F(ImageTest, ChecksumCoversBlocksZeroToN) {
  im.bytes[kModeCountByte] = 128;
  ImageByte(im, 129, 5) = 200;  // beyond the codeplug proper: not counted
  SetChecksum(im);
  uint16_t sum = 0;
  // 4128 is 129 x 32, the end of block 128.
  for (size_t i = 2; i < 4128; ++i) sum = static_cast<uint16_t>(sum + im.bytes[i]);
  EXPECT_EQ(StoredChecksum(im), sum);

  im.bytes[kModeCountByte] = 0;  // block 0 alone
  SetChecksum(im);
  EXPECT_EQ(StoredChecksum(im), 0);
}

TEST_F(ImageTest, ChecksumNeverReadsPastTheImage) {
  im.bytes[kModeCountByte] = 255;
  uint16_t sum = 0;
  // A count of 255 asks for 256 blocks, but the sum ends with the 132 the image has.
  for (size_t i = 2; i < kImageSize; ++i) sum = static_cast<uint16_t>(sum + im.bytes[i]);
  EXPECT_EQ(ComputeChecksum(im), sum);
}

TEST_F(ImageTest, TheChecksumMatchesOnlyWhenStoredRight) {
  SetChecksum(im);
  EXPECT_TRUE(ChecksumMatches(im));
  // The sum skips bytes 0 and 1, so this changes the stored value alone.
  im.bytes[1] ^= 1;
  EXPECT_FALSE(ChecksumMatches(im));
}

TEST_F(ImageTest, LimitsTellWhetherTheyChangedAnything) {
  EXPECT_FALSE(ApplyCodeplugLimits(im));
  ImageByte(im, 1, 8) = 3;
  EXPECT_TRUE(ApplyCodeplugLimits(im));
  EXPECT_EQ(ImageByte(im, 1, 8), 0);
  EXPECT_FALSE(ApplyCodeplugLimits(im));
}

TEST_F(ImageTest, SyncCopiesModeWideBytesOfRecordOne) {
  im.bytes[kModeCountByte] = 3;
  for (int j = 22; j <= 27; ++j) ImageByte(im, 1, j) = static_cast<uint8_t>(j - 20);
  // Record 4 lies past the count of 3 and must keep its byte.
  ImageByte(im, 4, 22) = 9;
  SyncModeBlocks(im);
  for (int m = 2; m <= 3; ++m) {
    for (int j = 22; j <= 27; ++j) EXPECT_EQ(ImageByte(im, m, j), j - 20);
  }
  EXPECT_EQ(ImageByte(im, 4, 22), 9);
  EXPECT_EQ(ImageByte(im, 2, 21), 0);
  EXPECT_EQ(ImageByte(im, 2, 28), 0);
}

TEST_F(ImageTest, DeleteMovesRecordsDownAndKeepsTheOldLast) {
  im.bytes[kModeCountByte] = 3;
  ImageByte(im, 2, 8) = 1;
  ImageByte(im, 3, 8) = 2;
  DeleteModeRecord(im, 2, 3);
  EXPECT_EQ(ModeCount(im), 2);
  EXPECT_EQ(Name(im, 2), "MODE   3");
  EXPECT_EQ(ImageByte(im, 2, 8), 2);
  EXPECT_EQ(Name(im, 3), "MODE   3");
  EXPECT_EQ(ImageByte(im, 3, 8), 2);
}

TEST_F(ImageTest, InitPutsOnlyTheNamedRecordsBack) {
  im.bytes[kModeCountByte] = 2;
  ImageByte(im, 3, 0) = 'X';
  InitCodeplugBlocks(im, 3, kLastBlock, 0, kBlockSize - 1);
  EXPECT_EQ(Name(im, 3), "MODE   3");
  EXPECT_EQ(ModeCount(im), 2);
}

}  // namespace

namespace {

TEST(FirstDifferingBlock, ComparesBlocksZeroToTheWantedCountByteByByte) {
  CodeplugImage want{};
  ImageByte(want, 0, kModeCountByte) = 3;
  struct Case {
    int block, byte;
    int expected;
  } cases[] = {
      {-1, 0, -1},                // the same image
      {0, kChecksumLowByte, 0},   // a block-0 byte
      {0, kModeCountByte, 0},     // another count
      {2, kModeNameLength - 1, 2},  // the last byte of a mode name
      {3, kBlockSize - 1, 3},     // the last byte of the last block
      {4, 0, -1},                 // past the count: never programmed
  };
  for (const Case& c : cases) {
    CodeplugImage got = want;
    // Flipping one bit makes the byte differ whatever it held; the count goes from 3 to 2.
    if (c.block >= 0) ImageByte(got, c.block, c.byte) ^= 0x01;
    EXPECT_EQ(FirstDifferingBlock(want, got), c.expected) << c.block << "/" << c.byte;
  }
  // A count beyond the image stops at its last block.
  ImageByte(want, 0, kModeCountByte) = 200;
  CodeplugImage got = want;
  // This is the image's very last byte, so the loop has to reach the end to find it.
  ImageByte(got, kLastBlock, kBlockSize - 1) = 1;
  EXPECT_EQ(FirstDifferingBlock(want, got), kLastBlock);
}

}  // namespace
