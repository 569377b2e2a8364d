#include "ctl/codeplug_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctl/codeplug_fields.h"

namespace {

using Lines = std::vector<std::string>;

uint8_t& Byte(ArchiveBytes& a, int block, int byte) {
  return a[kArchiveImageOffset + static_cast<size_t>(block * kBlockSize + byte)];
}

void Seal(ArchiveBytes& a) {
  CodeplugImage im = ImageOf(a);
  SyncModeBlocks(im);
  SetChecksum(im);
  std::copy(im.bytes.begin(), im.bytes.end(), a.begin());
}

ArchiveBytes Base() {
  ArchiveBytes a = DefaultArchive();
  Byte(a, 0, kModeCountByte) = 3;
  Seal(a);
  return a;
}

TEST(CodeplugDiff, SameCodeplugsHaveNoDifferences) {
  EXPECT_EQ(DiffCodeplugs(Base(), Base()), Lines{});
}

TEST(CodeplugDiff, NamesExactlyTheChangedFieldsByTheirLabels) {
  ArchiveBytes a = Base();
  ArchiveBytes b = Base();
  Byte(b, 0, kFrequencyRangeByte) = 1;
  Byte(b, 0, kCloakwireByte) = 4;
  Byte(b, 0, kSecureDuplexByte) = 1;
  Byte(b, 1, 22) = 5;
  Byte(b, 1, 23) = 25;
  for (int j = 0; j < 8; ++j) Byte(b, 3, j) = static_cast<uint8_t>("SITE A  "[j]);
  Byte(b, 3, 8) = 2;
  Byte(b, 2, 14) = 1;
  auto area = DescriptionArea("SHOP 12");
  std::copy(area.begin(), area.end(), b.begin() + kArchiveDescriptionLengthOffset);
  Seal(b);
  EXPECT_EQ(DiffCodeplugs(a, b),
            (Lines{
                "Description: \"REPEATER\" -> \"SHOP 12\"",
                "Global: Repeater Frequency Range: VHF -> UHF",
                "Global: Cloakwire: Disabled -> Enabled",
                "Global: Secure Half/Full Dplx: Half Dplx -> Full Dplx",
                "ModeWide: PTT Priority: Repeat, Local, Option -> Option, Local, Repeat",
                "ModeWide: Drop Out Delay: 0.00 ms -> 2.50 s",
                // The mode-wide copies in records 2 and 3 follow record 1
                // and need no line of their own.
                "Mode 2: Hi/Lo RF Power: OP Sel -> Low",
                "Mode 3 name: \"MODE   3\" -> \"SITE A\"",
                "Mode 3: Repeat Enable: Int Duplex -> Disabled",
            }));
  // A copy that strays from mode 1's is named by its field.
  Byte(b, 3, 25) = 1;
  EXPECT_EQ(DiffCodeplugs(a, b).back(),
            "Mode 3: Battery Tones (its own copy): Disabled -> Int Only");
}

TEST(CodeplugDiff, NamesHiddenBytesAndAChecksumThatDoesNotMatch) {
  ArchiveBytes a = Base();
  ArchiveBytes b = Base();
  Byte(b, 0, 5) = 1;
  Byte(b, 2, 16) = 0xAA;
  Byte(b, 2, 17) = 0xBB;
  Byte(b, 2, 9) = 7;
  Byte(b, 0, kModeCountByte) = 0;
  Byte(b, 130, 0) = 1;
  b[kArchiveDescriptionOffset + 50] = 'Q';
  EXPECT_EQ(DiffCodeplugs(a, b), (Lines{
                                     "Description: byte 51: 00 -> 51",
                                     "Global: # Modes Enabled: 3 -> 0",
                                     "Global: byte 5: 00 -> 01",
                                     "Mode 2: Encrypt Hybrid: Hybrid 1 -> byte 07 (no choice)",
                                     "Mode 2: bytes 16-17: 0000 -> AABB",
                                     "Block 130: byte 0: 00 -> 01",
                                 }));
}

TEST(CodeplugDiff, TheRepeatersScopeLeavesOutTheDescriptionAndBlocksPastTheCount) {
  ArchiveBytes a = Base();
  ArchiveBytes b = Base();
  auto area = DescriptionArea("OTHER");
  std::copy(area.begin(), area.end(), b.begin() + kArchiveDescriptionLengthOffset);
  Byte(b, 4, 8) = 1;
  Byte(b, 3, 8) = 1;
  EXPECT_EQ(DiffCodeplugs(a, b, RepeaterScope(a)),
            (Lines{"Mode 3: Repeat Enable: Int Duplex -> Ext Duplex"}));
  // A checksum is named when it differs and one side's is wrong.
  Byte(b, 0, kChecksumLowByte) = 0x99;
  EXPECT_EQ(DiffCodeplugs(a, b, RepeaterScope(a)),
            (Lines{"Global: checksum: 0528 -> 0599 (its contents sum to 0529)",
                   "Mode 3: Repeat Enable: Int Duplex -> Ext Duplex"}));
}

}  // namespace
