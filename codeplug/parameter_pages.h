// The four parameter pages as tables: what each row shows, which bytes of the
// codeplug its value comes from, and how a value reads as text. The editor
// draws from them and a program without a screen can use the same labels and
// texts, so they hold no drawing of their own.
//
// Fields are numbered down the left column, then down the right; field k sits
// on row k + 1 of that sequence (row 0 of a column is its heading).
#ifndef CODEPLUG_PARAMETER_PAGES_H_
#define CODEPLUG_PARAMETER_PAGES_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "codeplug/codeplug_image.h"
#include "codeplug/editor_state.h"

enum ColumnSide : int16_t { kLeftColumn = 0, kRightColumn = 1 };

// Screen geometry of a page.
constexpr int kFirstRowLine = 10;
constexpr int kLeftLabelColumn = 4;
constexpr int kLeftValueColumn = 31;
constexpr int kRightLabelColumn = 43;
constexpr int kRightValueColumn = 68;
constexpr int kLeftLabelWidth = 27;
constexpr int kRightLabelWidth = 25;
// The SuperMode page's mode number, after its heading "SuperMode ".
constexpr int kModeNumberColumn = 15;
constexpr int kModeNumberLine = 10;

// Longest time a delay field holds, and its step.
constexpr int kTimeMaxMs = 25500;
constexpr int kTimeStepMs = 100;
constexpr int kModeCountDigits = 3;

enum class FieldKind : uint8_t {
  kChoice,     // an index into the field's texts
  kPttOrder,   // one of six orders, three lines
  kPttLine,    // second or third line of the PTT order: never current
  kTime,       // milliseconds, 0 to 25500 in steps of 100
  kModeCount,  // typed as three digits
  kName,       // typed, up to 8 characters
};

struct FieldDef {
  FieldKind kind;
  int16_t max;  // highest value of a choice; not a limit for the other kinds
  std::span<const std::string_view> texts;
  int16_t column;  // screen position of the value's first line
  int16_t line;
  int16_t lines;         // lines redrawn when the value changes
  bool text_entry;
  int16_t time_slot;      // which of the two time values (time fields only)
};

// What a row shows: a label and the line of a field, or nothing.
struct RowDef {
  std::string_view label;
  int16_t field = -1;
  int16_t line = 0;
};

// Where a page's values live in the image.
enum class ImageArea : uint8_t {
  kGlobalBlock,        // block 0
  kModeWide,           // loaded from mode record 1, stored into records 1 to N
  kCurrentModeRecord,  // mode record m
};
enum class BindingKind : uint8_t {
  kValue,      // value slot = byte div divisor; byte = value x divisor
  kTime,       // milliseconds = 100 x byte; byte = milliseconds div 100
  kModeCount,  // N and its text
  kCount,      // N alone
  kName,       // bytes 0 to 7
};
struct ValueBinding {
  BindingKind kind;
  ImageArea area;
  int16_t slot;  // value slot, or time slot
  int16_t byte;
  int16_t divisor;
  bool load;
  bool store;
};

struct PageDef {
  EditorPage number;
  int16_t screen;      // screen title number: the page number plus 4
  int16_t left_last;   // L
  int16_t right_last;  // R
  std::array<RowDef, kPageRowCount> left;
  std::array<RowDef, kPageRowCount> right;
  std::span<const FieldDef> fields;  // L + R of them
  std::span<const ValueBinding> bindings;
  bool shows_mode_number;  // the SuperMode page's "001" after its heading
};

// The page's table, or nullptr for a number outside 1 to 4.
const PageDef* PageOf(EditorPage page);
// The field's table entry, or nullptr when the page has no such field.
const FieldDef* FieldOf(EditorPage page, int field);
inline int FieldCount(const PageDef& pd) { return pd.left_last + pd.right_last; }
// Whether field row `field_row` (1 to L + R) is in the left column.
bool IsLeftRow(const PageDef& pd, int field_row);
const RowDef& RowOf(const PageDef& pd, int column, int row);

// A row's label as drawn: rows from 1 on are padded with "." to 27 (left) or
// 25 (right) characters; headings and longer labels stand as they are.
std::string PaddedLabel(std::string_view label, int column, int row);

// The PTT order texts, by order index and priority line.
std::string_view PttOrderText(int order, int line);

std::string FormatTimeValue(int ms);
// Moves time field `field` (ModeWide 3 or 4) one step, wrapping around.
void StepTimeValue(EditorState& ed, int direction, int field);

// N as three digits with leading zeros.
std::string ModeCountText(int n);
// The number typed into the mode count field; anything that is no number
// gives 0, which the range check then turns away.
int ModeCountValue(std::string_view text);
// The name padded with blanks to 8 characters.
std::string PaddedName(std::string_view name);

// The text of line `line` of a field from the current state. A value outside
// the field's list (a byte the limit check never looked at) shows as blanks.
std::string FieldLineText(const EditorState& ed, EditorPage page, int field, int line);

void LoadPageValues(const CodeplugImage& im, EditorState& ed, EditorPage page, int mode);
void StorePageValues(CodeplugImage& im, EditorState& ed, EditorPage page);
void FormatRowValue(EditorState& ed, int row, EditorPage page, int column);

#endif  // CODEPLUG_PARAMETER_PAGES_H_
