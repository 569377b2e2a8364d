/*
 * Pins the exact lines that comparing two archives gives, their wording and their order. Each test
 * takes default archives with three modes, pokes raw bytes by block and offset, and compares the
 * resulting texts with a literal list. Sealing afterwards redoes the mode-wide copies and the
 * checksum, as a properly written codeplug would have them. Where a test leaves it out, the stray
 * copy or the stale checksum is part of what is being compared.
 */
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

// The order matters: the sync writes record 1's mode-wide bytes into the other records, and the
// checksum must be taken over the result. ImageOf gives a copy, so the bytes have to be written
// back.
void Seal(ArchiveBytes& a) {
  CodeplugImage im = ImageOf(a);
  SyncModeBlocks(im);
  SetChecksum(im);
  std::copy(im.bytes.begin(), im.bytes.end(), a.begin());
}

Lines Diff(const ArchiveBytes& a, const ArchiveBytes& b, const DiffScope& scope = {}) {
  return DiffLineTexts(DiffCodeplugs(a, b, scope));
}

// Reads exactly kModeNameLength characters, so a shorter name must be padded with blanks to 8, as
// in "SITE B  ".
void SetName(ArchiveBytes& a, int block, const char* name) {
  for (int j = 0; j < kModeNameLength; ++j) Byte(a, block, j) = static_cast<uint8_t>(name[j]);
}

ArchiveBytes Base() {
  ArchiveBytes a = DefaultArchive();
  Byte(a, 0, kModeCountByte) = 3;
  Seal(a);
  return a;
}

TEST(CodeplugDiff, SameCodeplugsHaveNoDifferences) {
  EXPECT_EQ(Diff(Base(), Base()), Lines{});
}

TEST(CodeplugDiff, NamesExactlyTheChangedFieldsByTheirLabels) {
  ArchiveBytes a = Base();
  ArchiveBytes b = Base();
  Byte(b, 0, kFrequencyRangeByte) = 1;
  // Stored as value x 4, so 4 is choice 1, "Enabled".
  Byte(b, 0, kCloakwireByte) = 4;
  Byte(b, 0, kSecureDuplexByte) = 1;
  Byte(b, 1, 22) = 5;
  // Times count in steps of 100 ms: 25 is 2500 ms, shown as "2.50 s".
  Byte(b, 1, 23) = 25;
  for (int j = 0; j < 8; ++j) Byte(b, 3, j) = static_cast<uint8_t>("SITE A  "[j]);
  Byte(b, 3, 8) = 2;
  // Set after mode 3's bytes, yet expected before them: the lines follow the order of the text
  // form.
  Byte(b, 2, 14) = 1;
  auto area = DescriptionArea("SHOP 12");
  std::copy(area.begin(), area.end(), b.begin() + kArchiveDescriptionLengthOffset);
  Seal(b);
  EXPECT_EQ(Diff(a, b),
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
  // Not sealed again, because the sync would overwrite the stray byte with mode 1's. Mode 3 is the
  // last mode, so its line is at the back.
  EXPECT_EQ(Diff(a, b).back(), "Mode 3: Battery Tones (its own copy): Disabled -> Int Only");
}

// Without sealing, both sides keep the same stored checksum, and so no checksum line is expected
// although the contents differ.
TEST(CodeplugDiff, NamesHiddenBytesAndAChecksumThatDoesNotMatch) {
  ArchiveBytes a = Base();
  ArchiveBytes b = Base();
  Byte(b, 0, 5) = 1;
  Byte(b, 2, 16) = 0xAA;
  Byte(b, 2, 17) = 0xBB;
  Byte(b, 2, 9) = 7;
  // Offset 51 counts from the length byte as 0, in decimal; the 51 after the arrow is the hex code
  // of 'Q'.
  b[kArchiveDescriptionOffset + 50] = 'Q';
  EXPECT_EQ(Diff(a, b), (Lines{
                            "Description: byte 51: 00 -> 51",
                            "Global: byte 5: 00 -> 01",
                            "Mode 2: Encrypt Hybrid: Hybrid 1 -> byte 07 (no choice)",
                            "Mode 2: bytes 16-17: 0000 -> AABB",
                        }));
}

TEST(CodeplugDiff, AModeOnOneSideOnlyIsOneLine) {
  ArchiveBytes a = Base();
  Byte(a, 0, kModeCountByte) = 4;
  SetName(a, 4, "SHOP 12 ");
  Seal(a);
  ArchiveBytes fewer = a;
  Byte(fewer, 0, kModeCountByte) = 3;
  Byte(fewer, 4, 8) = 2;  // past its count: never compared field by field
  Seal(fewer);
  EXPECT_EQ(Diff(a, fewer),
            (Lines{"Global: # Modes Enabled: 4 -> 3", "Mode 4 removed: \"SHOP 12\""}));
  ArchiveBytes more = a;
  Byte(more, 0, kModeCountByte) = 6;
  SetName(more, 6, "SITE B  ");
  Seal(more);
  // Mode 5 was never touched, so it is added under its default name.
  EXPECT_EQ(Diff(a, more), (Lines{"Global: # Modes Enabled: 4 -> 6", "Mode 5 added: \"MODE   5\"",
                                  "Mode 6 added: \"SITE B\""}));
  EXPECT_EQ(DiffCodeplugs(a, more)[2].kind, DiffKind::kAdded);
  EXPECT_EQ(DiffCodeplugs(a, more)[2].to, "\"SITE B\"");
}

TEST(CodeplugDiff, RecordsPastBothCountsAreOneLineAndOnlyForFiles) {
  ArchiveBytes a = Base();
  ArchiveBytes b = Base();
  Byte(b, 40, 0) = 'X';
  // A second byte in block 40 must not count the block twice.
  Byte(b, 40, 30) = 0x77;
  Byte(b, 130, 0) = 1;
  EXPECT_EQ(Diff(a, b),
            (Lines{"Past both mode counts: 2 blocks differ (40, 130), never programmed"}));
  EXPECT_EQ(Diff(a, b, kRepeaterScope), Lines{});
}

// The smallest differences the comparison must not miss: one byte each.
TEST(CodeplugDiff, OneByteAnywhereInTheModesIsNamed) {
  struct Case {
    int block, byte;
    uint8_t value;
    std::string line;  // after the place, when the old byte is not known here
  } cases[] = {
      {3, kModeNameLength - 1, '2', "Mode 3 name: \"MODE   3\" -> \"MODE   2\""},
      {0, 9, 0xA5, "Global: byte 9: "},
      {3, kBlockSize - 1, 0xA5, "Mode 3: byte 31: "},
  };
  for (const Case& c : cases) {
    ArchiveBytes a = Base();
    ArchiveBytes b = Base();
    Byte(b, c.block, c.byte) = c.value;
    Seal(b);
    std::string want = c.line;
    // A trailing blank marks a case whose old byte is read from a and put in here.
    if (want.back() == ' ') want += HexBytes(&Byte(a, c.block, c.byte), 1) + " -> A5";
    EXPECT_EQ(Diff(a, b, kRepeaterScope), (Lines{want})) << c.line;
  }
}

TEST(CodeplugDiff, TheRepeatersScopeLeavesOutTheDescriptionAndBlocksPastTheCount) {
  ArchiveBytes a = Base();
  ArchiveBytes b = Base();
  auto area = DescriptionArea("OTHER");
  std::copy(area.begin(), area.end(), b.begin() + kArchiveDescriptionLengthOffset);
  // Record 4 lies past the count of 3, so this byte gives no line.
  Byte(b, 4, 8) = 1;
  Byte(b, 3, 8) = 1;
  EXPECT_EQ(Diff(a, b, kRepeaterScope),
            (Lines{"Mode 3: Repeat Enable: Int Duplex -> Ext Duplex"}));
  // A checksum is named when it differs and one side's is wrong.
  Byte(b, 0, kChecksumLowByte) = 0x99;
  // The sum rises only from 0528 to 0529 although two records changed by 1, since record 4 is past
  // the count. The first comparison named no checksum because both sides still stored 0528.
  EXPECT_EQ(Diff(a, b, kRepeaterScope),
            (Lines{"Global: checksum: 0528 -> 0599 (its contents sum to 0529)",
                   "Mode 3: Repeat Enable: Int Duplex -> Ext Duplex"}));
}

}  // namespace
