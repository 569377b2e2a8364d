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
constexpr int kPttTextWidth = 6;

constexpr FieldDef Choice(std::span<const std::string_view> texts, int16_t col, int16_t line) {
  return {.kind = FieldKind::kChoice, .max = static_cast<int16_t>(texts.size() - 1), .texts = texts,
          .column = col, .line = line, .lines = 1, .text_entry = false, .time_slot = kNoSlot};
}

constexpr std::array<FieldDef, 3> kGlobalFields = {{
    Choice(kFrequencyRange, kLeftValueColumn, 11),
    {.kind = FieldKind::kModeCount, .max = 0, .texts = {}, .column = kLeftValueColumn, .line = 12,
     .lines = 1, .text_entry = true, .time_slot = kNoSlot},
    Choice(kDisabledEnabled, kLeftValueColumn, 13),
}};

constexpr std::array<FieldDef, 8> kModeWideFields = {{
    {.kind = FieldKind::kPttOrder, .max = 5, .texts = {}, .column = kLeftValueColumn, .line = 11,
     .lines = 3, .text_entry = false, .time_slot = kNoSlot},
    {.kind = FieldKind::kPttLine, .max = 0, .texts = {}, .column = kLeftValueColumn, .line = 12,
     .lines = 1, .text_entry = false, .time_slot = kNoSlot},
    {.kind = FieldKind::kPttLine, .max = 0, .texts = {}, .column = kLeftValueColumn, .line = 13,
     .lines = 1, .text_entry = false, .time_slot = kNoSlot},
    {.kind = FieldKind::kTime, .max = 0, .texts = {}, .column = kLeftValueColumn, .line = 14,
     .lines = 1, .text_entry = false, .time_slot = 0},
    {.kind = FieldKind::kTime, .max = 0, .texts = {}, .column = kLeftValueColumn, .line = 15,
     .lines = 1, .text_entry = false, .time_slot = 1},
    Choice(kBatteryTones, kLeftValueColumn, 16),
    Choice(kDisabledEnabled, kRightValueColumn, 11),
    Choice(kDisabledEnabled, kRightValueColumn, 12),
}};

constexpr std::array<FieldDef, 9> kSuperModeFields = {{
    {.kind = FieldKind::kName, .max = 1, .texts = {}, .column = kLeftValueColumn, .line = 11,
     .lines = 1, .text_entry = true, .time_slot = kNoSlot},
    Choice(kRepeatEnable, kLeftValueColumn, 12),
    Choice(kEncryptHybrid, kLeftValueColumn, 13),
    Choice(kEncryptType, kLeftValueColumn, 14),
    Choice(kRepeatClearStyle, kLeftValueColumn, 15),
    Choice(kReceiveCodeStyle, kLeftValueColumn, 16),
    Choice(kCodeSelect, kRightValueColumn, 11),
    Choice(kRfPower, kRightValueColumn, 12),
    Choice(kXtalPull, kRightValueColumn, 13),
}};

constexpr std::array<FieldDef, 2> kSecureOptionFields = {{
    Choice(kSecureOption, kLeftValueColumn, 11),
    Choice(kSecureDuplex, kLeftValueColumn, 12),
}};

// A value slot loaded from and stored into one byte of the page's area.
constexpr ValueBinding Value(ImageArea area, int16_t slot, int16_t byte) {
  return {.kind = BindingKind::kValue, .area = area, .slot = slot, .byte = byte, .divisor = 1,
          .load = true, .store = true};
}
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

constexpr std::array<PageDef, 4> kPages = {{
    {.number = kGlobalPage, .screen = 5, .left_last = 3, .right_last = 0,
     .left = {{{"Global Parameters"}, {"Repeater Frequency Range", 0}, {"# Modes Enabled", 1},
               {"Cloakwire", 2}, {}, {}, {}}},
     .right = {},
     .fields = kGlobalFields, .bindings = kGlobalBindings, .shows_mode_number = false},
    {.number = kModeWidePage, .screen = 6, .left_last = 6, .right_last = 2,
     .left = {{{"PTT Priority"}, {"  Priority 1", 0, 0}, {"  Priority 2", 0, 1},
               {"  Priority 3", 0, 2}, {"Drop Out Delay", 3}, {"Unit Recirculation Time", 4},
               {"Battery Tones", 5}}},
     .right = {{{"Enable Clear Alert Tones"}, {"  RX Clear Alert Tones", 6},
                {"  TX Clear Alert Tones", 7}, {}, {}, {}, {}}},
     .fields = kModeWideFields, .bindings = kModeWideBindings, .shows_mode_number = false},
    {.number = kSuperModePage, .screen = 7, .left_last = 6, .right_last = 3,
     .left = {{{"SuperMode "}, {"SuperMode Name", 0}, {"Repeat Enable", 1}, {"Encrypt Hybrid", 2},
               {"Encrypt Type", 3}, {"Repeat Clear Style", 4}, {"Receive Code Style", 5}}},
     .right = {{{}, {"Code Select", 6}, {"Hi/Lo RF Power", 7}, {"Freq (XTAL) Pull", 8}, {}, {}, {}}},
     .fields = kSuperModeFields, .bindings = kSuperModeBindings, .shows_mode_number = true},
    {.number = kSecureOptionPage, .screen = 8, .left_last = 2, .right_last = 0,
     .left = {{{"Cloakwire Options"}, {"Secure Option", 0}, {"Secure Half/Full Dplx", 1}, {}, {},
               {}, {}}},
     .right = {},
     .fields = kSecureOptionFields, .bindings = kSecureOptionBindings, .shows_mode_number = false},
}};

static_assert(kGlobalFields.size() == 3 && kModeWideFields.size() == 8 &&
              kSuperModeFields.size() == 9 && kSecureOptionFields.size() == 2);

int ModeRecordBlock(int mode) {
  assert(mode >= 1 && mode <= kMaxModes);  // block 0 is never a mode record
  return mode;
}

uint8_t LowByte(int v) { return static_cast<uint8_t>(v & 0xFF); }

int TimeSlotOfField(int field) {
  const FieldDef* fd = FieldOf(kModeWidePage, field);
  return fd != nullptr && fd->kind == FieldKind::kTime ? fd->time_slot : kNoSlot;
}

std::string Blanks(size_t n) { return std::string(n, ' '); }

}  // namespace

const PageDef* PageOf(EditorPage page) {
  const int n = static_cast<int>(page);
  if (n < 1 || n > static_cast<int>(kPages.size())) return nullptr;
  return &kPages[static_cast<size_t>(n - 1)];
}

const FieldDef* FieldOf(EditorPage page, int field) {
  const PageDef* pd = PageOf(page);
  if (pd == nullptr || field < 0 || field >= static_cast<int>(pd->fields.size())) return nullptr;
  return &pd->fields[static_cast<size_t>(field)];
}

bool IsLeftRow(const PageDef& pd, int field_row) { return field_row <= pd.left_last; }

const RowDef& RowOf(const PageDef& pd, int column, int row) {
  const auto& rows = column == kLeftColumn ? pd.left : pd.right;
  return rows[static_cast<size_t>(std::clamp(row, 0, kPageRowCount - 1))];
}

std::string PaddedLabel(std::string_view label, int column, int row) {
  std::string out(label);
  size_t width = column == kLeftColumn ? kLeftLabelWidth : kRightLabelWidth;
  if (row >= 1 && out.size() < width) out.append(width - out.size(), '.');
  return out;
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
  std::snprintf(buf, sizeof buf, "%4.2f%s", number, unit);
  return buf;
}

void StepTimeValue(EditorState& ed, int direction, int field) {
  int slot = TimeSlotOfField(field);
  if (slot == kNoSlot) return;
  auto s = static_cast<size_t>(slot);
  int ms = ed.time_ms[s] + kTimeStepMs * direction;
  if (ms > kTimeMaxMs) ms = 0;
  if (ms < 0) ms = kTimeMaxMs;
  ed.time_ms[s] = ms;
  ed.time_text[s] = FormatTimeValue(ms);
}

std::string ModeCountText(int n) {
  std::string digits = std::to_string(n);
  if (digits.size() < kModeCountDigits) digits.insert(0, kModeCountDigits - digits.size(), '0');
  return digits;
}

int ModeCountValue(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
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
  std::string out(name.substr(0, kModeNameLength));
  out.append(kModeNameLength - out.size(), ' ');
  return out;
}

std::string FieldLineText(const EditorState& ed, EditorPage page, int field, int line) {
  const FieldDef* fd = FieldOf(page, field);
  if (fd == nullptr) return {};
  int value = ed.values[static_cast<size_t>(field)];
  switch (fd->kind) {
    case FieldKind::kChoice:
      if (value < 0 || value >= static_cast<int>(fd->texts.size())) return Blanks(fd->texts[0].size());
      return std::string(fd->texts[static_cast<size_t>(value)]);
    case FieldKind::kPttOrder: {
      std::string_view t = PttOrderText(value, line);
      return t.empty() ? Blanks(kPttTextWidth) : std::string(t);
    }
    case FieldKind::kPttLine:
      return {};
    case FieldKind::kTime:
      return ed.time_text[static_cast<size_t>(fd->time_slot)];
    case FieldKind::kModeCount:
      return ModeCountText(ed.mode_count);
    case FieldKind::kName:
      return PaddedName(ed.mode_name);
  }
  return {};
}

void LoadPageValues(const CodeplugImage& im, EditorState& ed, EditorPage page, int mode) {
  ed.values.fill(0);
  const PageDef* pd = PageOf(page);
  if (pd == nullptr) return;
  for (const ValueBinding& b : pd->bindings) {
    if (!b.load) continue;
    int block = 0;
    if (b.area == ImageArea::kModeWide) block = 1;
    if (b.area == ImageArea::kCurrentModeRecord) block = ModeRecordBlock(mode);
    uint8_t byte = ImageByte(im, block, b.byte);
    switch (b.kind) {
      case BindingKind::kValue:
        ed.values[static_cast<size_t>(b.slot)] = static_cast<int16_t>(byte / b.divisor);
        break;
      case BindingKind::kTime:
        ed.time_ms[static_cast<size_t>(b.slot)] = kTimeStepMs * byte;
        ed.time_text[static_cast<size_t>(b.slot)] = FormatTimeValue(kTimeStepMs * byte);
        break;
      case BindingKind::kModeCount:
        ed.mode_count = byte;
        ed.mode_count_text = ModeCountText(byte);
        break;
      case BindingKind::kCount:
        ed.mode_count = byte;
        break;
      case BindingKind::kName:
        ed.mode_name.clear();
        for (int j = 0; j < kModeNameLength; ++j) {
          ed.mode_name.push_back(static_cast<char>(ImageByte(im, block, j)));
        }
        break;
    }
  }
}

void StorePageValues(CodeplugImage& im, EditorState& ed, EditorPage page) {
  const PageDef* pd = PageOf(page);
  if (pd == nullptr) return;
  // The mode-wide values go into every mode record of the codeplug; nothing
  // past the image even when byte 3 never went through the limit check.
  int last_record = std::min(ModeCount(im), kLastBlock);
  for (const ValueBinding& b : pd->bindings) {
    if (!b.store) continue;
    int first = 0;
    int last = 0;
    if (b.area == ImageArea::kModeWide) {
      first = 1;
      last = last_record;
    } else if (b.area == ImageArea::kCurrentModeRecord) {
      first = last = ModeRecordBlock(ed.mode);
    }
    for (int block = first; block <= last; ++block) {
      uint8_t& byte = ImageByte(im, block, b.byte);
      switch (b.kind) {
        case BindingKind::kValue:
          byte = LowByte(ed.values[static_cast<size_t>(b.slot)] * b.divisor);
          break;
        case BindingKind::kTime:
          byte = LowByte(ed.time_ms[static_cast<size_t>(b.slot)] / kTimeStepMs);
          break;
        case BindingKind::kModeCount:
          byte = LowByte(ModeCountValue(ed.mode_count_text));
          break;
        case BindingKind::kCount:
          break;
        case BindingKind::kName:
          ed.mode_name = PaddedName(ed.mode_name);
          for (int j = 0; j < kModeNameLength; ++j) {
            ImageByte(im, block, j) = static_cast<uint8_t>(ed.mode_name[static_cast<size_t>(j)]);
          }
          break;
      }
    }
  }
}

void FormatRowValue(EditorState& ed, int row, EditorPage page, int column) {
  if (row < 0 || row >= kPageRowCount) return;
  auto side = static_cast<size_t>(column == kLeftColumn ? 0 : 1);
  std::string& out = ed.row_text[side][static_cast<size_t>(row)];
  out.clear();
  const PageDef* pd = PageOf(page);
  if (pd == nullptr) return;
  const RowDef& rd = RowOf(*pd, column, row);
  if (row == 0 || rd.field < 0) return;
  out = FieldLineText(ed, page, rd.field, rd.line);
}
