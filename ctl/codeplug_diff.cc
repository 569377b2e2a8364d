/*
 * Lists how two codeplug archives differ, as lines with a place and the value on each side.
 * DiffCodeplugs sets the order: description, global block, modes both sides hold, modes only one
 * holds, then blocks past both counts. Within a block, known fields are compared first and their
 * bytes marked as covered, and differing bytes left uncovered are shown in hex. DiffLineText turns
 * a line into its final wording.
 */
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

// The global and mode-wide tables each belong to one block, so their places leave the number out;
// a mode's field needs it.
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

// Block 1 takes both the mode-wide fields and its own mode fields. Later records hold copies of
// the mode-wide bytes, which DiffModeWideCopies weighs separately.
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

using Lines = std::vector<DiffLine>;

// "byte 16" or "bytes 16-18", with the bytes of each side in hex.
DiffLine RunLine(const std::string& place, size_t first, size_t n, const uint8_t* a,
                 const uint8_t* b) {
  std::string where = n == 1
                          ? "byte " + std::to_string(first)
                          : "bytes " + std::to_string(first) + "-" + std::to_string(first + n - 1);
  return {DiffKind::kChanged, place + ": " + where, HexBytes(a, n), HexBytes(b, n)};
}

// A run of bytes is named 8 at a time at most, so that its line fits.
constexpr size_t kMaxRun = 8;

// Runs of differing bytes among those `compare` selects, in [0, n).
template <typename Compare>
void DiffRuns(Lines& out, const std::string& place, const uint8_t* a,
              const uint8_t* b, size_t n, Compare compare) {
  size_t i = 0;
  while (i < n) {
    if (!compare(i) || a[i] == b[i]) {
      ++i;
      continue;
    }
    // The byte at start has passed the test above, so the inner loop moves at least one on and the
    // outer loop ends. Eleven differing bytes from 4 on become "bytes 4-11" and "bytes 12-14".
    size_t start = i;
    while (i < n && i - start < kMaxRun && compare(i) && a[i] != b[i]) ++i;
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
    // High byte first, the order in which the block stores it, so that both hex values in the line
    // can be compared directly.
    const uint8_t want[2] = {static_cast<uint8_t>(sum >> 8), static_cast<uint8_t>(sum & 0xFF)};
    text += " (its contents sum to " + HexBytes(want, 2) + ")";
  }
  return text;
}

// Records 2 to 128 carry copies of the mode-wide bytes. A copy that equals
// mode 1's on both sides says nothing the ModeWide line has not; one that
// does not is named by its field.
void DiffModeWideCopies(Lines& out, const ArchiveBytes& a, const ArchiveBytes& b, int block,
                        std::bitset<kBlockSize>& covered) {
  for (const TextField& f : TextFields()) {
    if (f.table != FieldTable::kModeWide) continue;
    // Marked before either early exit, so that a copy passed over here does not come back as raw
    // bytes from DiffRuns.
    covered.set(static_cast<size_t>(f.byte));
    const uint8_t ca = ArchiveByte(a, block, f.byte);
    const uint8_t cb = ArchiveByte(b, block, f.byte);
    if (ca == cb) continue;
    // If mode 1 and record 5 both go from 0 to 1, record 5 adds nothing. If record 5 goes from 0
    // to 2 instead, it gets its own line.
    if (ca == ArchiveByte(a, 1, f.byte) && cb == ArchiveByte(b, 1, f.byte)) continue;
    out.push_back({DiffKind::kChanged, BlockName(block) + ": " + f.label + " (its own copy)",
                   DisplayText(a, f, block), DisplayText(b, f, block)});
  }
}

void DiffBlock(Lines& out, const ArchiveBytes& a, const ArchiveBytes& b, int block) {
  std::bitset<kBlockSize> covered;
  for (const TextField& f : TextFields()) {
    if (!FieldApplies(f, block)) continue;
    bool differs = false;
    for (int j = 0; j < f.width; ++j) {
      // The whole width is covered whether or not it differs, and a field gives one line however
      // many of its bytes changed.
      covered.set(static_cast<size_t>(f.byte + j));
      differs = differs || ArchiveByte(a, block, f.byte + j) != ArchiveByte(b, block, f.byte + j);
    }
    if (differs)
      out.push_back(
          {DiffKind::kChanged, FieldPlace(f, block), DisplayText(a, f, block), DisplayText(b, f, block)});
  }
  if (block >= 2 && block <= kMaxModes) DiffModeWideCopies(out, a, b, block, covered);
  const uint8_t* pa = BlockStart(a, block);
  const uint8_t* pb = BlockStart(b, block);
  if (block == 0) {
    // Covered in any case, so the checksum never shows as plain bytes. Two right checksums that
    // differ only follow from other changes, so a line appears only when at least one side's is
    // wrong.
    covered.set(kChecksumHighByte);
    covered.set(kChecksumLowByte);
    bool differs = pa[0] != pb[0] || pa[1] != pb[1];
    if (differs && (!ChecksumRight(a) || !ChecksumRight(b)))
      out.push_back({DiffKind::kChanged, "Global: checksum", ChecksumText(a), ChecksumText(b)});
  }
  DiffRuns(out, BlockName(block), pa, pb, kBlockSize, [&](size_t j) { return !covered.test(j); });
}

void DiffDescription(Lines& out, const ArchiveBytes& a, const ArchiveBytes& b) {
  const uint8_t* pa = &a[kArchiveDescriptionLengthOffset];
  const uint8_t* pb = &b[kArchiveDescriptionLengthOffset];
  std::optional<std::string> ta = DescriptionText(a);
  std::optional<std::string> tb = DescriptionText(b);
  // Counts the leading bytes the quoted texts account for: the length byte and the longer text.
  // For "AB" against "ABCD" that is 5, so raw comparison starts at offset 5. If either side has no
  // printable text it stays 0 and the whole area is compared as bytes.
  size_t shown = 0;
  if (ta && tb) {
    if (*ta != *tb) out.push_back({DiffKind::kChanged, "Description", "\"" + *ta + "\"", "\"" + *tb + "\""});
    shown = std::max(ta->size(), tb->size()) + 1;
  }
  DiffRuns(out, "Description", pa, pb, kDescriptionAreaSize, [&](size_t i) { return i >= shown; });
}

// The modes a side holds: its count, and no mode past the last record.
int ModesOf(const ArchiveBytes& x) {
  // A count byte can reach 255; a stored 200 gives kMaxModes here, which keeps the loops over
  // modes within the mode records.
  return std::min<int>(ArchiveByte(x, 0, kModeCountByte), kMaxModes);
}

std::string ModeName(const ArchiveBytes& x, int block) {
  for (const TextField& f : TextFields()) {
    if (f.table == FieldTable::kMode && f.kind == FieldValueKind::kName)
      return DisplayText(x, f, block);
  }
  return {};
}

// Blocks past both counts never reach a repeater: which of them differ, in
// one line, the first few by number.
void DiffPastCounts(Lines& out, const ArchiveBytes& a, const ArchiveBytes& b, int first) {
  constexpr size_t kNamed = 5;
  std::vector<int> blocks;
  for (int block = first; block <= kLastBlock; ++block) {
    if (!std::equal(BlockStart(a, block), BlockStart(a, block) + kBlockSize, BlockStart(b, block)))
      blocks.push_back(block);
  }
  if (blocks.empty()) return;
  std::string which;
  // With seven differing blocks from 4 to 10 the list reads "4, 5, 6, 7, 8, ...", while the count
  // still says 7.
  for (size_t i = 0; i < blocks.size() && i < kNamed; ++i)
    which += (i == 0 ? "" : ", ") + std::to_string(blocks[i]);
  if (blocks.size() > kNamed) which += ", ...";
  std::string count = std::to_string(blocks.size()) + (blocks.size() == 1 ? " block" : " blocks");
  // The whole sentence travels in the from value; DiffLineText prints no arrow for this kind.
  out.push_back({DiffKind::kUnprogrammed, "Past both mode counts",
                 count + " differ (" + which + "), never programmed", ""});
}

}  // namespace

std::vector<DiffLine> DiffCodeplugs(const ArchiveBytes& a, const ArchiveBytes& b,
                                    const DiffScope& scope) {
  Lines out;
  if (scope.description) DiffDescription(out, a, b);
  const int na = ModesOf(a);
  const int nb = ModesOf(b);
  DiffBlock(out, a, b, 0);
  for (int block = 1; block <= std::min(na, nb); ++block) DiffBlock(out, a, b, block);
  // At most one of these two loops runs. With 5 modes against 3, modes 4 and 5 are removed, and
  // the second loop would start at 6, beyond 3.
  for (int block = nb + 1; block <= na; ++block)
    out.push_back({DiffKind::kRemoved, BlockName(block), ModeName(a, block), ""});
  for (int block = na + 1; block <= nb; ++block)
    out.push_back({DiffKind::kAdded, BlockName(block), "", ModeName(b, block)});
  // Starts after the larger count, as modes held by one side are already listed as removed or
  // added.
  if (scope.past_counts) DiffPastCounts(out, a, b, std::max(na, nb) + 1);
  return out;
}

std::string DiffLineText(const DiffLine& d) {
  switch (d.kind) {
    case DiffKind::kChanged:
      return d.place + ": " + d.from + " -> " + d.to;
    case DiffKind::kRemoved:
      return d.place + " removed: " + d.from;
    case DiffKind::kAdded:
      return d.place + " added: " + d.to;
    case DiffKind::kUnprogrammed:
      return d.place + ": " + d.from;
  }
  // Reached only when the kind is none of the four cases above.
  return d.place;
}

std::vector<std::string> DiffLineTexts(const std::vector<DiffLine>& lines) {
  std::vector<std::string> out;
  for (const DiffLine& d : lines) out.push_back(DiffLineText(d));
  return out;
}
