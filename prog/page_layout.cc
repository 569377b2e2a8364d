/*
 * Turns page and field numbers into screen positions, and pads labels so they reach up to the
 * value column.
 */
#include "prog/page_layout.h"

namespace {

constexpr int16_t kFirstPageScreen = 5;  // the Global page's title
constexpr int kPttOrderLines = 3;

}  // namespace

ScreenNumber PageScreen(EditorPage page) {
  return ScreenNumber{static_cast<int16_t>(kFirstPageScreen - 1 + static_cast<int16_t>(page))};
}

bool ShowsModeNumber(EditorPage page) { return page == kSuperModePage; }

FieldPlace FieldPlaceOf(const PageDef& pd, int field) {
  if (field < pd.left_last) return {kLeftValueColumn, kFirstRowLine + field + 1};
  return {kRightValueColumn, kFirstRowLine + field - pd.left_last + 1};
}

int FieldLines(const FieldDef& fd) { return fd.kind == FieldKind::kPttOrder ? kPttOrderLines : 1; }

std::string PaddedLabel(std::string_view label, int column, int row) {
  std::string out(label);
  size_t width = column == kLeftColumn ? kLeftLabelWidth : kRightLabelWidth;
  if (row >= 1 && out.size() < width) out.append(width - out.size(), '.');
  return out;
}
