#include "ctl/codeplug_diff.h"

#include <algorithm>
#include <bitset>

#include "ctl/codeplug_fields.h"

namespace {

std::string BlockName(int block) {
  if (block == 0) return "Global";
  if (block <= kMaxModes) return "Mode " + std::to_string(block);
  return "Block " + std::to_string(block);
}

std::string FieldPlace(const TextField& f, int block) {
  switch (f.table) {
    case FieldTable::kGlobal:
      return "Global: " + f.label;
    case FieldTable::kModeWide:
      return "ModeWide: " + f.label;
    case FieldTable::kMode:
      break;
  }
  if (f.kind == FieldValueKind::kName) return BlockName(block) + " name";
  return BlockName(block) + ": " + f.label;
}

bool FieldApplies(const TextField& f, int block) {
  switch (f.table) {
    case FieldTable::kGlobal:
      return block == 0;
    case FieldTable::kModeWide:
      return block == 1;
    case FieldTable::kMode:
      return block >= 1 && block <= kMaxModes;
  }
  return false;
}

// "byte 16" or "bytes 16-18", with the bytes of each side in hex.
std::string RunLine(const std::string& place, size_t first, size_t n, const uint8_t* a,
                    const uint8_t* b) {
  std::string where = n == 1
                          ? "byte " + std::to_string(first)
                          : "bytes " + std::to_string(first) + "-" + std::to_string(first + n - 1);
  return place + ": " + where + ": " + HexBytes(a, n) + " -> " + HexBytes(b, n);
}

// Runs of differing bytes among those `compare` selects, in [0, n).
template <typename Compare>
void DiffRuns(std::vector<std::string>& out, const std::string& place, const uint8_t* a,
              const uint8_t* b, size_t n, Compare compare) {
  size_t i = 0;
  while (i < n) {
    if (!compare(i) || a[i] == b[i]) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < n && compare(i) && a[i] != b[i]) ++i;
    out.push_back(RunLine(place, start, i - start, a + start, b + start));
  }
}

const uint8_t* BlockStart(const ArchiveBytes& x, int block) {
  return &x[kArchiveImageOffset + static_cast<size_t>(block * kBlockSize)];
}

bool ChecksumRight(const ArchiveBytes& x) {
  return ComputeChecksum(ImageOf(x)) == StoredChecksum(ImageOf(x));
}

std::string ChecksumText(const ArchiveBytes& x) {
  std::string text = HexBytes(BlockStart(x, 0), 2);
  if (!ChecksumRight(x)) {
    uint16_t sum = ComputeChecksum(ImageOf(x));
    const uint8_t want[2] = {static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum & 0xFF)};
    text += " (its contents sum to " + HexBytes(want, 2) + ")";
  }
  return text;
}

// Records 2 to 128 carry copies of the mode-wide bytes. A copy that equals
// mode 1's on both sides says nothing the ModeWide line has not; one that
// does not is named by its field.
void DiffModeWideCopies(std::vector<std::string>& out, const ArchiveBytes& a, const ArchiveBytes& b,
                        int block, std::bitset<kBlockSize>& covered) {
  for (const TextField& f : TextFields()) {
    if (f.table != FieldTable::kModeWide) continue;
    covered.set(static_cast<size_t>(f.byte));
    const uint8_t ca = ArchiveByte(a, block, f.byte);
    const uint8_t cb = ArchiveByte(b, block, f.byte);
    if (ca == cb) continue;
    if (ca == ArchiveByte(a, 1, f.byte) && cb == ArchiveByte(b, 1, f.byte)) continue;
    out.push_back(BlockName(block) + ": " + f.label + " (its own copy): " +
                  DisplayText(a, f, block) + " -> " + DisplayText(b, f, block));
  }
}

void DiffBlock(std::vector<std::string>& out, const ArchiveBytes& a, const ArchiveBytes& b,
               int block) {
  std::bitset<kBlockSize> covered;
  for (const TextField& f : TextFields()) {
    if (!FieldApplies(f, block)) continue;
    bool differs = false;
    for (int j = 0; j < f.width; ++j) {
      covered.set(static_cast<size_t>(f.byte + j));
      differs = differs || ArchiveByte(a, block, f.byte + j) != ArchiveByte(b, block, f.byte + j);
    }
    if (differs)
      out.push_back(FieldPlace(f, block) + ": " + DisplayText(a, f, block) + " -> " +
                    DisplayText(b, f, block));
  }
  if (block >= 2 && block <= kMaxModes) DiffModeWideCopies(out, a, b, block, covered);
  const uint8_t* pa = BlockStart(a, block);
  const uint8_t* pb = BlockStart(b, block);
  if (block == 0) {
    covered.set(kChecksumHighByte);
    covered.set(kChecksumLowByte);
    bool differs = pa[0] != pb[0] || pa[1] != pb[1];
    if (differs && (!ChecksumRight(a) || !ChecksumRight(b)))
      out.push_back("Global: checksum: " + ChecksumText(a) + " -> " + ChecksumText(b));
  }
  DiffRuns(out, BlockName(block), pa, pb, kBlockSize, [&](size_t j) { return !covered.test(j); });
}

void DiffDescription(std::vector<std::string>& out, const ArchiveBytes& a, const ArchiveBytes& b) {
  const uint8_t* pa = &a[kArchiveDescriptionLengthOffset];
  const uint8_t* pb = &b[kArchiveDescriptionLengthOffset];
  std::optional<std::string> ta = DescriptionText(a);
  std::optional<std::string> tb = DescriptionText(b);
  size_t shown = 0;
  if (ta && tb) {
    if (*ta != *tb) out.push_back("Description: \"" + *ta + "\" -> \"" + *tb + "\"");
    shown = std::max(ta->size(), tb->size()) + 1;
  }
  DiffRuns(out, "Description", pa, pb, kDescriptionAreaSize, [&](size_t i) { return i >= shown; });
}

}  // namespace

DiffScope RepeaterScope(const ArchiveBytes& a) {
  return DiffScope{false, std::min<int>(ArchiveByte(a, 0, kModeCountByte), kLastBlock)};
}

std::vector<std::string> DiffCodeplugs(const ArchiveBytes& a, const ArchiveBytes& b,
                                       const DiffScope& scope) {
  std::vector<std::string> out;
  if (scope.description) DiffDescription(out, a, b);
  const int last = std::min(scope.last_block, kLastBlock);
  for (int block = 0; block <= last; ++block) DiffBlock(out, a, b, block);
  return out;
}
