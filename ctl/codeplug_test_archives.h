// Archives for the text form's tests: built byte by byte, each a case that
// a reader or writer must keep exactly.
#ifndef CTL_CODEPLUG_TEST_ARCHIVES_H_
#define CTL_CODEPLUG_TEST_ARCHIVES_H_

#include <algorithm>
#include <string>
#include <string_view>

#include "codeplug/codeplug_image.h"
#include "ctl/codeplug_fields.h"

namespace test_archives {

inline uint8_t& Byte(ArchiveBytes& a, int block, int byte) {
  return a[kArchiveImageOffset + static_cast<size_t>(block * kBlockSize + byte)];
}

inline void SetName(ArchiveBytes& a, int block, std::string_view name) {
  std::string padded(name);
  padded.resize(kModeNameLength, ' ');
  for (int j = 0; j < kModeNameLength; ++j)
    Byte(a, block, j) = static_cast<uint8_t>(padded[static_cast<size_t>(j)]);
}

inline void SetDescription(ArchiveBytes& a, std::string_view text) {
  auto area = DescriptionArea(text);
  std::copy(area.begin(), area.end(), a.begin() + kArchiveDescriptionLengthOffset);
}

// An archive as rptprog saves it: mode-wide bytes copied, checksum set.
inline void Seal(ArchiveBytes& a) {
  CodeplugImage im = ImageOf(a);
  SyncModeBlocks(im);
  SetChecksum(im);
  std::copy(im.bytes.begin(), im.bytes.end(), a.begin());
}

inline ArchiveBytes ThreeModes() {
  ArchiveBytes a = DefaultArchive();
  Byte(a, 0, kModeCountByte) = 3;
  Byte(a, 0, kFrequencyRangeByte) = 1;
  Byte(a, 0, kCloakwireByte) = 4;
  Byte(a, 0, kSecureDuplexByte) = 1;
  Byte(a, 1, 22) = 4;
  Byte(a, 1, 23) = 25;
  Byte(a, 1, 24) = 255;
  Byte(a, 1, 25) = 2;
  SetName(a, 2, "SITE B");
  Byte(a, 2, 8) = 2;
  Byte(a, 3, 10) = 1;
  Byte(a, 3, 14) = 2;
  SetDescription(a, "ACME RADIO, 2024-05-01, ORDER #17");
  Seal(a);
  return a;
}

inline ArchiveBytes AllModes() {
  ArchiveBytes a = DefaultArchive();
  Byte(a, 0, kModeCountByte) = kMaxModes;
  for (int m = 1; m <= kMaxModes; ++m) {
    SetName(a, m, "CH" + std::to_string(m));
    Byte(a, m, 8) = static_cast<uint8_t>(m % 3);
    Byte(a, m, 9) = static_cast<uint8_t>(m % 2);
    Byte(a, m, 10) = static_cast<uint8_t>((m / 3) % 3);
    Byte(a, m, 13) = static_cast<uint8_t>((m / 2) % 3);
    Byte(a, m, 15) = static_cast<uint8_t>((m / 5) % 2);
  }
  Byte(a, 1, 23) = 7;
  Seal(a);
  return a;
}

// Every byte a page does not show, set to something a page would not write.
inline ArchiveBytes OddHiddenBytes() {
  ArchiveBytes a = ThreeModes();
  Byte(a, 0, 5) = 1;
  Byte(a, 0, 6) = 1;
  Byte(a, 0, 9) = 0xA5;
  Byte(a, 0, 31) = 0xFF;
  Byte(a, 0, kCloakwireByte) = 3;  // shows as Disabled
  Byte(a, 2, 8) = 7;               // no such choice
  Byte(a, 2, 16) = 0x10;
  Byte(a, 2, 17) = 0x11;
  Byte(a, 2, 18) = 0x12;
  Byte(a, 3, 21) = 0x21;
  Byte(a, 3, 28) = 0xDE;
  Byte(a, 3, 31) = 0xEF;
  Byte(a, 3, 22) = 5;    // a mode-wide byte unlike record 1's
  Byte(a, 1, 22) = 9;    // a PTT order that does not exist
  Byte(a, 3, 4) = 0x01;  // an unprintable character in a name
  Byte(a, 40, 0) = 'X';  // a record past the count
  Byte(a, 40, 30) = 0x77;
  Byte(a, 130, 3) = 0x42;
  a[1] ^= 0x55;                             // a checksum that does not match
  a[kArchiveDescriptionOffset + 60] = 'Z';  // past the description's length
  return a;
}

}  // namespace test_archives

#endif  // CTL_CODEPLUG_TEST_ARCHIVES_H_
