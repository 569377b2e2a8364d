// The codeplug in memory. We keep it as the raw bytes the repeater and the
// archive files use, read and written through named offsets, so nothing is
// lost or reordered on its way between them, including bytes no page shows.
#ifndef CODEPLUG_CODEPLUG_IMAGE_H_
#define CODEPLUG_CODEPLUG_IMAGE_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "protocol/bus_protocol.h"

constexpr int kBlockSize = 32;
constexpr int kBlockCount = 132;
constexpr int kLastBlock = kBlockCount - 1;
constexpr size_t kImageSize = size_t{kBlockSize} * kBlockCount;
constexpr int kMaxModes = 128;
static_assert(kImageSize == 4224);
static_assert(kImageSize == kCodeplugBusBytes);

// Block 0.
constexpr int kChecksumHighByte = 0;
constexpr int kChecksumLowByte = 1;
constexpr int kFrequencyRangeByte = 2;
constexpr int kModeCountByte = 3;
static_assert(kBlockCountBusAddress == kCodeplugBusAddress + kModeCountByte);
constexpr int kCloakwireByte = 4;
constexpr int kSecureOptionByte = 7;
constexpr int kSecureDuplexByte = 8;

// Mode records.
constexpr int kModeNameLength = 8;   // bytes 0 to 7
constexpr int kModeWideFirstByte = 22;  // PTT order, delays, tones: 22 to 27
constexpr int kModeWideLastByte = 27;

struct CodeplugImage {
  std::array<uint8_t, kImageSize> bytes{};
};

// A copy of the codeplug as it goes to and comes from an archive file.
using ArchiveImage = CodeplugImage;

inline uint8_t& ImageByte(CodeplugImage& im, int block, int byte) {
  return im.bytes[static_cast<size_t>(block * kBlockSize + byte)];
}
inline uint8_t ImageByte(const CodeplugImage& im, int block, int byte) {
  return im.bytes[static_cast<size_t>(block * kBlockSize + byte)];
}
inline int ModeCount(const CodeplugImage& im) { return im.bytes[kModeCountByte]; }

// The checksum the repeater keeps in bytes 0 and 1: a 16-bit sum over the
// codeplug proper, its own two bytes left out. A count beyond the image stops
// at the image's end rather than reading past it.
uint16_t ComputeChecksum(const CodeplugImage& im);
inline uint16_t StoredChecksum(const CodeplugImage& im) {
  return static_cast<uint16_t>(im.bytes[0] << 8 | im.bytes[1]);
}

void SetChecksum(CodeplugImage& im);
// Whether the stored checksum is the one the bytes give.
inline bool ChecksumMatches(const CodeplugImage& im) {
  return ComputeChecksum(im) == StoredChecksum(im);
}
// Sets out-of-range bytes of blocks 0 to N to 0 (a count above 128 first
// becomes 1), so that an image from outside never holds a value the editor
// cannot show. Returns whether anything changed.
bool ApplyCodeplugLimits(CodeplugImage& im);
// The mode-wide settings (bytes 22 to 27) are edited once, in mode record 1,
// but the repeater reads them from every mode: this copies them across.
void SyncModeBlocks(CodeplugImage& im);
// Puts bytes first_byte..last_byte of blocks first_block..last_block back to
// their defaults.
void InitCodeplugBlocks(CodeplugImage& im, int first_block, int last_block, int first_byte,
                        int last_byte);
// Removes mode record `mode` of `count`: the records above move down by one
// and the count drops by one. The former last record keeps its bytes.
void DeleteModeRecord(CodeplugImage& im, int mode, int count);

// The one comparison that says whether a repeater holds a codeplug: blocks
// 0 to N of want (N its own count, at most the image's last block) against
// the same blocks of got, byte by byte. Returns the first block that
// differs, or -1 when every byte is the same. A got whose count differs
// differs in block 0. This alone decides whether a repeater holds a
// codeplug (rptprog's verify, rptctl verify, program's read-back); a field
// diff only says where.
int FirstDifferingBlock(const CodeplugImage& want, const CodeplugImage& got);

// The default value of a byte, by block and byte.
uint8_t DefaultImageByte(int block, int byte);

#endif  // CODEPLUG_CODEPLUG_IMAGE_H_
