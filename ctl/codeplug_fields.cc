/*
 * Turns the parameter pages' tables into one flat list of fields, and reads those fields straight
 * from an archive's raw bytes. The list is built once, on first use, and shared by all later
 * calls. FieldValue decides whether a byte is one its page can show: when it gives nothing,
 * DisplayText falls back to hex for choices and names, and ShownBytes leaves the bytes out so that
 * they count as hidden. HiddenDefault then says what a hidden byte is expected to be. The
 * remaining functions build default archives and convert hex.
 */
#include "ctl/codeplug_fields.h"

#include <algorithm>
#include <array>

#include "platform/ascii_text.h"

namespace {

// Pairs a page with the table its fields go to. Two pages share kGlobal because both show bytes of
// block 0.
struct PageTable {
  EditorPage page;
  FieldTable table;
};

// The text form's order: block 0's pages, then ModeWide, then SuperMode.
constexpr std::array<PageTable, 4> kPageOrder = {{
    {kGlobalPage, FieldTable::kGlobal},
    {kSecureOptionPage, FieldTable::kGlobal},
    {kModeWidePage, FieldTable::kModeWide},
    {kSuperModePage, FieldTable::kMode},
}};

constexpr std::string_view kPttSeparator = ", ";
// Used in place of a key made from the label, which for "SuperMode Name" would be
// "supermode_name".
constexpr std::string_view kNameKey = "name";

// Labels and texts of the pages are padded with spaces only.
std::string TrimSpaces(std::string_view s) { return std::string(Trim(s, " ")); }

// "Hi/Lo RF Power" -> "hi_lo_rf_power": letters and digits, one "_" for
// every run of anything else.
std::string KeyOf(std::string_view label) {
  std::string key;
  bool gap = false;
  for (char c : label) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      gap = true;
      continue;
    }
    // The "_" is written only when another letter or digit follows and the key has begun, so runs
    // at either end vanish: "# Modes Enabled" gives "modes_enabled".
    if (gap && !key.empty()) key += '_';
    gap = false;
    key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return key;
}

// The field that a binding fills, or -1 for a value slot without a row.
int FieldOfBinding(const PageDef& pd, const ValueBinding& b) {
  const int count = FieldCount(pd);
  for (int k = 0; k < count; ++k) {
    const FieldDef& fd = pd.fields[static_cast<size_t>(k)];
    switch (b.kind) {
      case BindingKind::kValue:
        // Here the slot is the field's own index on the page. A field of another kind at that
        // index is no match, and the search ends with -1.
        if (k == b.slot && (fd.kind == FieldKind::kChoice || fd.kind == FieldKind::kPttOrder))
          return k;
        break;
      case BindingKind::kTime:
        // Time slots are numbered apart from the fields, so the match is on time_slot and not on
        // k.
        if (fd.kind == FieldKind::kTime && fd.time_slot == b.slot) return k;
        break;
      case BindingKind::kModeCount:
        // The slot is not looked at: the first field of this kind on the page is taken, and
        // likewise for the name below.
        if (fd.kind == FieldKind::kModeCount) return k;
        break;
      case BindingKind::kName:
        if (fd.kind == FieldKind::kName) return k;
        break;
      case BindingKind::kCount:
        return -1;
    }
  }
  return -1;
}

// A field's label is the row it starts on; the PTT order's three rows
// ("Priority 1" to "3") stand under their column's heading.
std::string LabelOf(const PageDef& pd, int field, FieldKind kind) {
  for (int column : {kLeftColumn, kRightColumn}) {
    // Row 0 is the column's heading, so the search for a field starts at row 1.
    for (int row = 1; row < kPageRowCount; ++row) {
      const RowDef& rd = RowOf(pd, column, row);
      if (rd.field != field || rd.line != 0) continue;
      if (kind == FieldKind::kPttOrder) return TrimSpaces(RowOf(pd, column, 0).label);
      return TrimSpaces(rd.label);
    }
  }
  return {};
}

FieldValueKind ValueKindOf(FieldKind k) {
  switch (k) {
    case FieldKind::kPttOrder:
      return FieldValueKind::kPttOrder;
    case FieldKind::kTime:
      return FieldValueKind::kTime;
    case FieldKind::kModeCount:
      return FieldValueKind::kModeCount;
    case FieldKind::kName:
      return FieldValueKind::kName;
    case FieldKind::kChoice:
    // Not reached from BuildTextFields, since FieldOfBinding returns no field of this kind.
    case FieldKind::kPttLine:
      break;
  }
  return FieldValueKind::kChoice;
}

std::vector<TextField> BuildTextFields() {
  std::vector<TextField> out;
  for (const PageTable& pt : kPageOrder) {
    const PageDef* pd = PageOf(pt.page);
    if (pd == nullptr) continue;
    for (const ValueBinding& b : pd->bindings) {
      if (!b.store) continue;
      int k = FieldOfBinding(*pd, b);
      if (k < 0) continue;
      // The list keeps this pointer until the program ends, so the page tables must live as long
      // and must not move.
      const FieldDef* fd = &pd->fields[static_cast<size_t>(k)];
      TextField f{
          pt.table, ValueKindOf(fd->kind), {}, LabelOf(*pd, k, fd->kind), b.byte, 1, b.divisor, fd};
      f.key = f.kind == FieldValueKind::kName ? std::string(kNameKey) : KeyOf(f.label);
      // The width makes FieldValue check, and ShownBytes mark, all 8 bytes of the name as one
      // field.
      if (f.kind == FieldValueKind::kName) f.width = kModeNameLength;
      out.push_back(std::move(f));
    }
  }
  return out;
}

std::string CollapseBlanks(std::string_view s) {
  std::string out;
  for (char c : TrimSpaces(s)) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

}  // namespace

// The list never changes once built, so references to its fields stay valid for the rest of the
// program.
const std::vector<TextField>& TextFields() {
  static const std::vector<TextField> fields = BuildTextFields();
  return fields;
}

bool IsTextCharacter(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

CodeplugImage ImageOf(const ArchiveBytes& a) {
  CodeplugImage im;
  std::copy_n(a.begin() + kArchiveImageOffset, kImageSize, im.bytes.begin());
  return im;
}

// The mode counts only for kMode, where a mode's number is also its block number: mode 3 is block
// 3. The other two tables have one fixed block each.
int BlockOf(const TextField& f, int mode) {
  switch (f.table) {
    case FieldTable::kGlobal:
      return 0;
    case FieldTable::kModeWide:
      return 1;
    case FieldTable::kMode:
      break;
  }
  return mode;
}

// No range is checked, so the caller must keep the block inside the image and the byte inside the
// block. With 32-byte blocks, byte 8 of block 3 is 3 x 32 + 8 = 104 bytes into the image.
uint8_t ArchiveByte(const ArchiveBytes& a, int block, int byte) {
  return a[kArchiveImageOffset + static_cast<size_t>(block * kBlockSize + byte)];
}

std::optional<int> FieldValue(const ArchiveBytes& a, const TextField& f, int block) {
  const int byte = ArchiveByte(a, block, f.byte);
  switch (f.kind) {
    case FieldValueKind::kChoice:
    case FieldValueKind::kPttOrder:
      // With divisor 4 and two choices, 0 and 4 are values 0 and 1, while 2 leaves a remainder and
      // is refused. Rounding it down would lose the byte that is really stored.
      if (byte % f.divisor != 0 || byte / f.divisor > f.def->max) return std::nullopt;
      return byte / f.divisor;
    case FieldValueKind::kTime:
      return byte;
    case FieldValueKind::kModeCount:
      // A count of 0 is refused as well as one above kMaxModes, so both stay visible as hidden
      // bytes.
      if (byte < 1 || byte > kMaxModes) return std::nullopt;
      return byte;
    case FieldValueKind::kName:
      for (int j = 0; j < f.width; ++j) {
        if (!IsTextCharacter(ArchiveByte(a, block, f.byte + j))) return std::nullopt;
      }
      // Only says that the name is printable; its text comes from NameText.
      return 0;
  }
  return std::nullopt;
}

std::string ChoiceText(const TextField& f, int value) {
  if (f.kind == FieldValueKind::kPttOrder) {
    std::string out;
    // The value is not checked here; DisplayText passes only values that FieldValue has let
    // through.
    for (int line = 0; line < 3; ++line) {
      if (line > 0) out += kPttSeparator;
      out += TrimSpaces(PttOrderText(value, line));
    }
    return out;
  }
  if (value < 0 || value >= static_cast<int>(f.def->texts.size())) return {};
  return TrimSpaces(f.def->texts[static_cast<size_t>(value)]);
}

std::string NameText(const ArchiveBytes& a, int block) {
  std::string name;
  for (int j = 0; j < kModeNameLength; ++j) name += static_cast<char>(ArchiveByte(a, block, j));
  // Only trailing blanks go, so "MODE   3" keeps its inner ones. A name of blanks alone finds
  // nothing and becomes empty.
  size_t end = name.find_last_not_of(' ');
  name.resize(end == std::string::npos ? 0 : end + 1);
  return name;
}

std::string DisplayText(const ArchiveBytes& a, const TextField& f, int block) {
  std::optional<int> v = FieldValue(a, f, block);
  const uint8_t byte = ArchiveByte(a, block, f.byte);
  switch (f.kind) {
    case FieldValueKind::kChoice:
    case FieldValueKind::kPttOrder:
      if (!v) return "byte " + HexBytes(&byte, 1) + " (no choice)";
      return ChoiceText(f, *v);
    case FieldValueKind::kTime:
      return CollapseBlanks(FormatTimeValue(kTimeStepMs * byte));
    case FieldValueKind::kModeCount:
      // Shows the stored byte even where FieldValue refuses it, so a count of 0 reads "0".
      return std::to_string(byte);
    case FieldValueKind::kName: {
      // One unprintable character turns the whole name into hex, all 8 bytes of it.
      if (v) return "\"" + NameText(a, block) + "\"";
      std::array<uint8_t, kModeNameLength> raw{};
      for (int j = 0; j < kModeNameLength; ++j)
        raw[static_cast<size_t>(j)] = ArchiveByte(a, block, j);
      return "bytes " + HexBytes(raw.data(), raw.size());
    }
  }
  return {};
}

std::bitset<kBlockSize> ShownBytes(const ArchiveBytes& a, int block) {
  std::bitset<kBlockSize> shown;
  for (const TextField& f : TextFields()) {
    bool applies = false;
    switch (f.table) {
      case FieldTable::kGlobal:
        applies = block == 0;
        break;
      case FieldTable::kModeWide:
        applies = block == 1;
        break;
      case FieldTable::kMode:
        // Record 1 gets both its mode fields and the mode-wide ones. In later records the
        // mode-wide bytes stay hidden, and blocks past kMaxModes show nothing.
        applies = block >= 1 && block <= kMaxModes;
        break;
    }
    // A value the page cannot show hides every byte of its field, so one bad character hides the
    // whole name.
    if (!applies || !FieldValue(a, f, block)) continue;
    for (int j = 0; j < f.width; ++j) shown.set(static_cast<size_t>(f.byte + j));
  }
  return shown;
}

uint8_t HiddenDefault(const ArchiveBytes& a, int block, int byte) {
  if (block == 0 && (byte == kChecksumHighByte || byte == kChecksumLowByte)) {
    // Computed from the contents and not read from the stored bytes, so a wrong stored checksum
    // differs from its default. A sum of 439 gives 1 for the high byte and 183 for the low.
    uint16_t sum = ComputeChecksum(ImageOf(a));
    return static_cast<uint8_t>(byte == kChecksumHighByte ? sum >> 8 : sum & 0xFF);
  }
  // The count is read raw, so it is capped here. With a count of 3, records 2 and 3 follow record
  // 1 and record 4 falls through to the default codeplug; with 0 or 1 no record follows it.
  const int last_mode = std::min<int>(ArchiveByte(a, 0, kModeCountByte), kMaxModes);
  if (block >= 2 && block <= last_mode && byte >= kModeWideFirstByte && byte <= kModeWideLastByte)
    return ArchiveByte(a, 1, byte);
  return DefaultImageByte(block, byte);
}

std::optional<std::string> DescriptionText(const ArchiveBytes& a) {
  const size_t length = a[kArchiveDescriptionLengthOffset];
  // A length of 0 passes and gives an empty text, which is not the same as nullopt.
  if (length > kMaxDescription) return std::nullopt;
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = a[kArchiveDescriptionOffset + i];
    if (!IsTextCharacter(c)) return std::nullopt;
    text += static_cast<char>(c);
  }
  return text;
}

size_t ShownDescriptionBytes(const ArchiveBytes& a) {
  std::optional<std::string> text = DescriptionText(a);
  // An empty description still shows its length byte and gives 1; "REPEATER" gives 9.
  return text ? 1 + text->size() : 0;
}

std::array<uint8_t, kDescriptionAreaSize> DescriptionArea(std::string_view text) {
  std::array<uint8_t, kDescriptionAreaSize> area{};
  // Cutting to kMaxDescription keeps the copy inside the area and the length byte within its
  // limit. Longer text is lost without notice.
  text = text.substr(0, kMaxDescription);
  area[0] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), area.begin() + 1);
  return area;
}

CodeplugImage DefaultImage() {
  CodeplugImage im;
  for (int b = 0; b < kBlockCount; ++b) {
    for (int j = 0; j < kBlockSize; ++j) ImageByte(im, b, j) = DefaultImageByte(b, j);
  }
  return im;
}

ArchiveBytes ArchiveOf(const CodeplugImage& im, std::string_view description) {
  ArchiveBytes a{};
  std::copy(im.bytes.begin(), im.bytes.end(), a.begin() + kArchiveImageOffset);
  auto area = DescriptionArea(description);
  std::copy(area.begin(), area.end(), a.begin() + kArchiveDescriptionLengthOffset);
  return a;
}

ArchiveBytes DefaultArchive() {
  CodeplugImage im = DefaultImage();
  // Has to come after the image is filled, since the checksum is taken over its contents.
  SetChecksum(im);
  return ArchiveOf(im, kDefaultDescription);
}

std::string HexBytes(const uint8_t* data, size_t n) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kHex[data[i] >> 4];
    out += kHex[data[i] & 0x0F];
  }
  return out;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseHexBytes(std::string_view s, std::vector<uint8_t>& out) {
  if (s.empty() || s.size() % 2 != 0) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = HexDigit(s[i]);
    int lo = HexDigit(s[i + 1]);
    // Pairs before the bad one are already in out: "01AZ" appends 01 and then returns false. A
    // caller must not use what was appended after a failure.
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return true;
}
