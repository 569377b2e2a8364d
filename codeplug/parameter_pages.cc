/*
 * Describes the four editor pages as constant tables and answers questions about them. Each page
 * joins rows, fields and bindings: a row names a field by number, the field tells how a value
 * reads, and a binding ties a value to a byte of the image. A value slot that has a field carries
 * that field's number, so the three tables have to be changed together. The functions look up
 * table entries, turn values into text and back, and name the blocks a binding reads or writes;
 * none of them changes the image.
 */
#include "codeplug/parameter_pages.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace {

constexpr int16_t kNoSlot = -1;

// Choice texts. All texts of one list have one length, so a new text covers
// the old one completely.
constexpr std::array<std::string_view, 2> kFrequencyRange = {"VHF", "UHF"};
constexpr std::array<std::string_view, 2> kDisabledEnabled = {"Disabled", "Enabled "};
constexpr std::array<std::string_view, 3> kBatteryTones = {"Disabled ", "Int Only ", "Int & Ext"};
constexpr std::array<std::string_view, 3> kRepeatEnable = {"Int Duplex", "Ext Duplex", "Disabled  "};
constexpr std::array<std::string_view, 2> kEncryptHybrid = {"Hybrid 1", "Hybrid 2"};
constexpr std::array<std::string_view, 3> kEncryptType = {"Cipher FB", "   QZ    ", "   NVX   "};
constexpr std::array<std::string_view, 2> kRepeatClearStyle = {"CSQ Detect", "TQ Detect "};
constexpr std::array<std::string_view, 2> kReceiveCodeStyle = {"CSQ Detect ", "Proper Code"};
constexpr std::array<std::string_view, 3> kCodeSelect = {"OP Sel", "Clear ", "Coded "};
constexpr std::array<std::string_view, 3> kRfPower = {"OP Sel", "Low   ", "High  "};
constexpr std::array<std::string_view, 2> kXtalPull = {"No Pull  ", "Pull XTAL"};
constexpr std::array<std::string_view, 2> kSecureOption = {"Transparent", "Loc Enc/Dec"};
constexpr std::array<std::string_view, 2> kSecureDuplex = {"Half Dplx", "Full Dplx"};

// The six PTT priority orders: Priority 1, 2 and 3 of each.
constexpr std::array<std::array<std::string_view, 3>, 6> kPttOrders = {{
    {"Repeat", "Local ", "Option"},
    {"Repeat", "Option", "Local "},
    {"Local ", "Repeat", "Option"},
    {"Local ", "Option", "Repeat"},
    {"Option", "Repeat", "Local "},
    {"Option", "Local ", "Repeat"},
}};

// The highest index follows from the list, so three texts give a max of 2. The span only refers to
// the texts, so the list has to outlive the table, as the constants above do.
constexpr FieldDef Choice(std::span<const std::string_view> texts) {
  return {.kind = FieldKind::kChoice, .max = static_cast<int16_t>(texts.size() - 1), .texts = texts,
          .time_slot = kNoSlot};
}
constexpr FieldDef Other(FieldKind kind, int16_t max, int16_t time_slot = kNoSlot) {
  return {.kind = kind, .max = max, .texts = {}, .time_slot = time_slot};
}

constexpr std::array<FieldDef, 3> kGlobalFields = {{
    Choice(kFrequencyRange),
    Other(FieldKind::kModeCount, 0),
    Choice(kDisabledEnabled),
}};

// Fields 1 and 2 are the second and third lines of the PTT order. No binding loads them, but they
// take up two numbers so that the Drop Out Delay, field 3, still falls on row 4.
constexpr std::array<FieldDef, 8> kModeWideFields = {{
    Other(FieldKind::kPttOrder, 5),
    Other(FieldKind::kPttLine, 0),
    Other(FieldKind::kPttLine, 0),
    Other(FieldKind::kTime, 0, 0),
    Other(FieldKind::kTime, 0, 1),
    Choice(kBatteryTones),
    Choice(kDisabledEnabled),
    Choice(kDisabledEnabled),
}};

constexpr std::array<FieldDef, 9> kSuperModeFields = {{
    Other(FieldKind::kName, 1),
    Choice(kRepeatEnable),
    Choice(kEncryptHybrid),
    Choice(kEncryptType),
    Choice(kRepeatClearStyle),
    Choice(kReceiveCodeStyle),
    Choice(kCodeSelect),
    Choice(kRfPower),
    Choice(kXtalPull),
}};

constexpr std::array<FieldDef, 2> kSecureOptionFields = {{
    Choice(kSecureOption),
    Choice(kSecureDuplex),
}};

// A value slot loaded from and stored into one byte of the page's area.
constexpr ValueBinding Value(ImageArea area, int16_t slot, int16_t byte) {
  return {.kind = BindingKind::kValue, .area = area, .slot = slot, .byte = byte, .divisor = 1,
          .load = true, .store = true};
}
// The slot counts the two delays, not the page's fields. A byte of 255 stands for 25500 ms, the
// longest delay a field holds.
constexpr ValueBinding Time(int16_t slot, int16_t byte) {
  return {.kind = BindingKind::kTime, .area = ImageArea::kModeWide, .slot = slot, .byte = byte,
          .divisor = 1, .load = true, .store = true};
}

constexpr std::array<ValueBinding, 3> kGlobalBindings = {{
    Value(ImageArea::kGlobalBlock, 0, kFrequencyRangeByte),
    {.kind = BindingKind::kModeCount, .area = ImageArea::kGlobalBlock, .slot = 1,
     .byte = kModeCountByte, .divisor = 1, .load = true, .store = true},
    // The Cloakwire byte is read as byte div 4 and written as 0 or 4.
    {.kind = BindingKind::kValue, .area = ImageArea::kGlobalBlock, .slot = 2,
     .byte = kCloakwireByte, .divisor = 4, .load = true, .store = true},
}};

// Value slots 1 to 4 are skipped: 1 and 2 are lines of the order in slot 0, and fields 3 and 4
// keep their values in time slots 0 and 1.
constexpr std::array<ValueBinding, 6> kModeWideBindings = {{
    Value(ImageArea::kModeWide, 0, 22),
    Time(0, 23),
    Time(1, 24),
    Value(ImageArea::kModeWide, 5, 25),
    Value(ImageArea::kModeWide, 6, 26),
    Value(ImageArea::kModeWide, 7, 27),
}};

// Slots 9 and 10 carry bytes 16 and 17 through unchanged; slot 11 is never
// loaded, so byte 18 is written as 0.
constexpr std::array<ValueBinding, 13> kSuperModeBindings = {{
    {.kind = BindingKind::kCount, .area = ImageArea::kGlobalBlock, .slot = kNoSlot,
     .byte = kModeCountByte, .divisor = 1, .load = true, .store = false},
    {.kind = BindingKind::kName, .area = ImageArea::kCurrentModeRecord, .slot = kNoSlot, .byte = 0,
     .divisor = 1, .load = true, .store = true},
    Value(ImageArea::kCurrentModeRecord, 1, 8),
    Value(ImageArea::kCurrentModeRecord, 2, 9),
    Value(ImageArea::kCurrentModeRecord, 3, 10),
    Value(ImageArea::kCurrentModeRecord, 4, 11),
    Value(ImageArea::kCurrentModeRecord, 5, 12),
    Value(ImageArea::kCurrentModeRecord, 6, 13),
    Value(ImageArea::kCurrentModeRecord, 7, 14),
    Value(ImageArea::kCurrentModeRecord, 8, 15),
    Value(ImageArea::kCurrentModeRecord, 9, 16),
    Value(ImageArea::kCurrentModeRecord, 10, 17),
    {.kind = BindingKind::kValue, .area = ImageArea::kCurrentModeRecord, .slot = 11, .byte = 18,
     .divisor = 1, .load = false, .store = true},
}};

constexpr std::array<ValueBinding, 2> kSecureOptionBindings = {{
    Value(ImageArea::kGlobalBlock, 0, kSecureOptionByte),
    Value(ImageArea::kGlobalBlock, 1, kSecureDuplexByte),
}};

// The order matters, since PageOf finds a page by its number less one. The three priority rows
// share field 0 and differ in their line, and an empty row keeps field -1.
constexpr std::array<PageDef, 4> kPages = {{
    {.number = kGlobalPage, .left_last = 3, .right_last = 0,
     .left = {{{"Global Parameters"}, {"Repeater Frequency Range", 0}, {"# Modes Enabled", 1},
               {"Cloakwire", 2}, {}, {}, {}}},
     .right = {},
     .fields = kGlobalFields, .bindings = kGlobalBindings},
    {.number = kModeWidePage, .left_last = 6, .right_last = 2,
     .left = {{{"PTT Priority"}, {"  Priority 1", 0, 0}, {"  Priority 2", 0, 1},
               {"  Priority 3", 0, 2}, {"Drop Out Delay", 3}, {"Unit Recirculation Time", 4},
               {"Battery Tones", 5}}},
     .right = {{{"Enable Clear Alert Tones"}, {"  RX Clear Alert Tones", 6},
                {"  TX Clear Alert Tones", 7}, {}, {}, {}, {}}},
     .fields = kModeWideFields, .bindings = kModeWideBindings},
    {.number = kSuperModePage, .left_last = 6, .right_last = 3,
     .left = {{{"SuperMode "}, {"SuperMode Name", 0}, {"Repeat Enable", 1}, {"Encrypt Hybrid", 2},
               {"Encrypt Type", 3}, {"Repeat Clear Style", 4}, {"Receive Code Style", 5}}},
     .right = {{{}, {"Code Select", 6}, {"Hi/Lo RF Power", 7}, {"Freq (XTAL) Pull", 8}, {}, {}, {}}},
     .fields = kSuperModeFields, .bindings = kSuperModeBindings},
    {.number = kSecureOptionPage, .left_last = 2, .right_last = 0,
     .left = {{{"Cloakwire Options"}, {"Secure Option", 0}, {"Secure Half/Full Dplx", 1}, {}, {},
               {}, {}}},
     .right = {},
     .fields = kSecureOptionFields, .bindings = kSecureOptionBindings},
}};

// These counts are left_last + right_last of each page, for example 6 + 3 = 9 for SuperMode. A
// field added to a table needs its row and its page's counts changed too.
static_assert(kGlobalFields.size() == 3 && kModeWideFields.size() == 8 &&
              kSuperModeFields.size() == 9 && kSecureOptionFields.size() == 2);

int ModeRecordBlock(int mode) {
  assert(mode >= 1 && mode <= kMaxModes);  // block 0 is never a mode record
  return mode;
}

}  // namespace

const PageDef* PageOf(EditorPage page) {
  const int n = static_cast<int>(page);
  // Checked before indexing because an EditorPage can be made from any int16_t. The result points
  // into a constant table and stays valid as long as the program runs.
  if (n < 1 || n > static_cast<int>(kPages.size())) return nullptr;
  return &kPages[static_cast<size_t>(n - 1)];
}

const FieldDef* FieldOf(EditorPage page, int field) {
  const PageDef* pd = PageOf(page);
  if (pd == nullptr || field < 0 || field >= static_cast<int>(pd->fields.size())) return nullptr;
  return &pd->fields[static_cast<size_t>(field)];
}

// Field rows count from 1 across both columns, so on the ModeWide page rows 1 to 6 are left and 7
// and 8 are right.
bool IsLeftRow(const PageDef& pd, int field_row) { return field_row <= pd.left_last; }

const RowDef& RowOf(const PageDef& pd, int column, int row) {
  const auto& rows = column == kLeftColumn ? pd.left : pd.right;
  // A row outside 0 to 6 is pulled to the nearest one, so the reference is to a real row, though
  // perhaps an empty one.
  return rows[static_cast<size_t>(std::clamp(row, 0, kPageRowCount - 1))];
}

std::string_view PttOrderText(int order, int line) {
  if (order < 0 || order >= static_cast<int>(kPttOrders.size()) || line < 0 || line > 2) return {};
  return kPttOrders[static_cast<size_t>(order)][static_cast<size_t>(line)];
}

std::string FormatTimeValue(int ms) {
  // Below a second the number is in milliseconds, from there in seconds; the
  // unit is padded so that number and unit are always 9 characters.
  const char* unit = ms == 0 ? "   ms" : ms < 1000 ? " ms" : ms < 10000 ? "    s" : "   s";
  double number = ms < 1000 ? ms : ms / 1000.0;
  char buf[32];
  // With steps of 100 ms the number takes 4 to 6 characters and the unit the rest of the 9: 900 ms
  // gives 6 + 3, and 25500 ms gives 5 + 4.
  std::snprintf(buf, sizeof buf, "%4.2f%s", number, unit);
  return buf;
}

int SteppedTimeValue(int ms, int direction) {
  ms += kTimeStepMs * direction;
  // Stepping past an end lands on the other end and does not carry the excess over: 25500 + 100
  // becomes 0, and 0 - 100 becomes 25500.
  if (ms > kTimeMaxMs) ms = 0;
  if (ms < 0) ms = kTimeMaxMs;
  return ms;
}

std::string ModeCountText(int n) {
  std::string digits = std::to_string(n);
  // The size test guards an unsigned subtraction, which would wrap for a number of more than three
  // digits; such a number is left whole.
  if (digits.size() < kModeCountDigits) digits.insert(0, kModeCountDigits - digits.size(), '0');
  return digits;
}

int ModeCountValue(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  // Leading blanks are skipped, but a blank anywhere later fails the digit test, so " 05" gives 5
  // and "1 2" gives 0.
  if (i == std::string_view::npos) return 0;
  int value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string PaddedName(std::string_view name) {
  // Cutting to 8 first keeps the count of blanks below from wrapping.
  std::string out(name.substr(0, kModeNameLength));
  out.append(kModeNameLength - out.size(), ' ');
  return out;
}

int BindingBlock(const ValueBinding& b, int mode) {
  switch (b.area) {
    case ImageArea::kGlobalBlock:
      break;
    case ImageArea::kModeWide:
      return 1;
    case ImageArea::kCurrentModeRecord:
      return ModeRecordBlock(mode);
  }
  return 0;
}

void BindingStoreBlocks(const CodeplugImage& im, const ValueBinding& b, int mode, int& first,
                        int& last) {
  first = last = 0;
  if (b.area == ImageArea::kModeWide) {
    // Every mode record of the codeplug; nothing past the image even when
    // byte 3 never went through the limit check.
    first = 1;
    // A count of 3 gives 1 to 3. A count of 0 gives 1 to 0, which a loop from first to last passes
    // over.
    last = std::min(ModeCount(im), kLastBlock);
  } else if (b.area == ImageArea::kCurrentModeRecord) {
    first = last = ModeRecordBlock(mode);
  }
}
