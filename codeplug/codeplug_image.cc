/*
 * Keeps a raw codeplug image consistent: it gives default bytes, sums and stores the checksum,
 * zeroes out-of-range bytes, edits mode records and compares two images. The mode count in block 0
 * decides how many blocks the checksum, limit, sync and compare loops visit, so it has to be right
 * before they run. None of the edits here refreshes the stored checksum, so SetChecksum comes
 * last.
 */
#include "codeplug/codeplug_image.h"

#include <algorithm>
#include <string>

namespace {

// Per-byte upper limits applied to an image that came from outside.
constexpr std::array<uint8_t, kBlockSize> kGlobalLimits = {
    255, 255, 1, 128, 4, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<uint8_t, kBlockSize> kModeLimits = {
    255, 255, 255, 255, 255, 255, 255, 255, 2, 1, 2, 1, 1, 2, 2, 1,
    0, 0, 0, 0, 0, 0, 5, 255, 255, 2, 1, 1, 255, 255, 255, 255};

// The count is a byte and can reach 255, while the image ends at block 131.
int LastCoveredBlock(const CodeplugImage& im) { return std::min(ModeCount(im), kLastBlock); }

}  // namespace

uint8_t DefaultImageByte(int block, int byte) {
  if (block == 0) return byte == kModeCountByte ? 1 : 0;
  if (block > kMaxModes || byte >= kModeNameLength) return 0;
  // The factory name of a mode record: "MODE   1" to "MODE 128".
  std::string number = std::to_string(block);
  // Numbers up to 128 have at most three digits, so the blank count never goes negative and the
  // name comes out at eight characters.
  std::string name = "MODE " + std::string(3 - number.size(), ' ') + number;
  return static_cast<uint8_t>(name[static_cast<size_t>(byte)]);
}

uint16_t ComputeChecksum(const CodeplugImage& im) {
  uint16_t sum = 0;
  size_t end = static_cast<size_t>(LastCoveredBlock(im) + 1) * kBlockSize;
  for (size_t i = 2; i < end; ++i) sum = static_cast<uint16_t>(sum + im.bytes[i]);
  return sum;
}

void SetChecksum(CodeplugImage& im) {
  uint16_t sum = ComputeChecksum(im);
  // A sum of 439 is stored as 1 and 183, since 1 x 256 + 183 = 439.
  im.bytes[kChecksumHighByte] = static_cast<uint8_t>(sum >> 8);
  im.bytes[kChecksumLowByte] = static_cast<uint8_t>(sum & 0xFF);
}

bool ApplyCodeplugLimits(CodeplugImage& im) {
  bool changed = false;
  // This comes before the loop because the count sets how many blocks are checked: 200 becomes 1,
  // and then only blocks 0 and 1 are.
  if (ModeCount(im) > kMaxModes) {
    im.bytes[kModeCountByte] = 1;
    changed = true;
  }
  int last = ModeCount(im);
  for (int b = 0; b <= last; ++b) {
    const auto& limits = b == 0 ? kGlobalLimits : kModeLimits;
    for (int j = 0; j < kBlockSize; ++j) {
      uint8_t& v = ImageByte(im, b, j);
      if (v > limits[static_cast<size_t>(j)]) {
        v = 0;
        changed = true;
      }
    }
  }
  return changed;
}

void SyncModeBlocks(CodeplugImage& im) {
  int n = std::min(ModeCount(im), kLastBlock);
  for (int m = 2; m <= n; ++m) {
    for (int j = kModeWideFirstByte; j <= kModeWideLastByte; ++j) {
      ImageByte(im, m, j) = ImageByte(im, 1, j);
    }
  }
}

void InitCodeplugBlocks(CodeplugImage& im, int first_block, int last_block, int first_byte,
                        int last_byte) {
  first_block = std::max(first_block, 0);
  last_block = std::min(last_block, kLastBlock);
  first_byte = std::max(first_byte, 0);
  last_byte = std::min(last_byte, kBlockSize - 1);
  for (int j = first_byte; j <= last_byte; ++j) {
    for (int b = first_block; b <= last_block; ++b) ImageByte(im, b, j) = DefaultImageByte(b, j);
  }
}

void DeleteModeRecord(CodeplugImage& im, int mode, int count) {
  count = std::min(count, kLastBlock);
  if (mode < 1 || mode > count) return;
  // Going upward, each record is read before it is overwritten. Deleting the last one skips the
  // loop and only lowers the count.
  for (int i = mode; i < count; ++i) {
    for (int j = 0; j < kBlockSize; ++j) ImageByte(im, i, j) = ImageByte(im, i + 1, j);
  }
  im.bytes[kModeCountByte] = static_cast<uint8_t>(count - 1);
}

int FirstDifferingBlock(const CodeplugImage& want, const CodeplugImage& got) {
  const int last = std::min(ModeCount(want), kLastBlock);
  for (int block = 0; block <= last; ++block) {
    for (int j = 0; j < kBlockSize; ++j) {
      if (ImageByte(want, block, j) != ImageByte(got, block, j)) return block;
    }
  }
  return -1;
}
