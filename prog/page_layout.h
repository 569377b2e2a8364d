// Where a parameter page stands on the screen: its rows' lines, the columns
// of labels and values, the dots that lead a label up to its value, and the
// screen title each page is drawn under.
#ifndef PROG_PAGE_LAYOUT_H_
#define PROG_PAGE_LAYOUT_H_

#include <string>
#include <string_view>

#include "codeplug/parameter_pages.h"
#include "shell/shell.h"

constexpr int kFirstRowLine = 10;  // row r of either column is on line 10 + r
constexpr int kLeftLabelColumn = 4;
constexpr int kLeftValueColumn = 31;
constexpr int kRightLabelColumn = 43;
constexpr int kRightValueColumn = 68;
constexpr int kLeftLabelWidth = 27;
constexpr int kRightLabelWidth = 25;
// The SuperMode page's mode number, after its heading "SuperMode ".
constexpr int kModeNumberColumn = 15;
constexpr int kModeNumberLine = 10;

// The screen title a page is drawn under: the page number plus 4.
ScreenNumber PageScreen(EditorPage page);
// Whether the page shows its mode number after its heading (SuperMode).
bool ShowsModeNumber(EditorPage page);

// Where field `field` of a page shows its value's first line: the value
// column of its side, on the line of its row.
struct FieldPlace {
  int column;
  int line;
};
FieldPlace FieldPlaceOf(const PageDef& pd, int field);
// Lines redrawn when the value changes: the PTT order's three, one else.
int FieldLines(const FieldDef& fd);

// A row's label as drawn: rows from 1 on are padded with "." to 27 (left) or
// 25 (right) characters; headings and longer labels stand as they are.
std::string PaddedLabel(std::string_view label, int column, int row);

#endif  // PROG_PAGE_LAYOUT_H_
