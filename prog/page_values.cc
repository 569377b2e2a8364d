/*
 * Moves a page's values between the image's bytes and the editor's state, and turns that state
 * into the text of a row. Loading and storing both walk the page's bindings, which tie a slot of
 * the state to a block and byte. The pages share the value slots, so a page has to be loaded
 * before it is stored, or another page's values go into its bytes. Row texts come from the state,
 * so a change shows before it is stored.
 */
#include "prog/page_values.h"

namespace {

uint8_t LowByte(int v) { return static_cast<uint8_t>(v & 0xFF); }

std::string Blanks(size_t n) { return std::string(n, ' '); }

constexpr int kPttTextWidth = 6;

}  // namespace

std::string FieldLineText(const EditorState& ed, EditorPage page, int field, int line) {
  const FieldDef* fd = FieldOf(page, field);
  if (fd == nullptr) return {};
  int value = ed.values[static_cast<size_t>(field)];
  switch (fd->kind) {
    case FieldKind::kChoice:
      // An index outside the list gives blanks as wide as its first text, so the list must not be
      // empty.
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

void StepTimeValue(EditorState& ed, int direction, int field) {
  const FieldDef* fd = FieldOf(kModeWidePage, field);
  if (fd == nullptr || fd->kind != FieldKind::kTime) return;
  auto s = static_cast<size_t>(fd->time_slot);
  ed.time_ms[s] = SteppedTimeValue(ed.time_ms[s], direction);
  // The text is renewed with the number because FieldLineText shows time_text, not the
  // milliseconds.
  ed.time_text[s] = FormatTimeValue(ed.time_ms[s]);
}

void LoadPageValues(const CodeplugImage& im, EditorState& ed, EditorPage page, int mode) {
  ed.values.fill(0);
  const PageDef* pd = PageOf(page);
  if (pd == nullptr) return;
  for (const ValueBinding& b : pd->bindings) {
    if (!b.load) continue;
    const int block = BindingBlock(b, mode);
    uint8_t byte = ImageByte(im, block, b.byte);
    switch (b.kind) {
      case BindingKind::kValue:
        // Whole division drops the remainder: with divisor 4, byte 3 loads as 0 and is stored back
        // as 0.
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
  for (const ValueBinding& b : pd->bindings) {
    if (!b.store) continue;
    int first = 0;
    int last = 0;
    // The blocks follow ed.mode here, while loading took its mode as an argument; on the SuperMode
    // page the two must agree, or another mode's record is overwritten.
    BindingStoreBlocks(im, b, ed.mode, first, last);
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
          // Taken from the text, which may be half edited, such as "12"; mode_count itself is not
          // updated here.
          byte = LowByte(ModeCountValue(ed.mode_count_text));
          break;
        case BindingKind::kCount:
          break;
        case BindingKind::kName:
          ed.mode_name = PaddedName(ed.mode_name);
          // The loop indexes kModeNameLength characters, so the name must be padded first.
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
  // Row 0 is the heading and a negative field marks a row without a value; both keep the empty
  // text.
  if (row == 0 || rd.field < 0) return;
  out = FieldLineText(ed, page, rd.field, rd.line);
}

void ForgetResetRecords(EditorState& ed) {
  ed.mode = 1;
  ed.values.fill(0);
}
