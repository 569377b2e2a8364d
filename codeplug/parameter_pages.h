// The four parameter pages as tables: what each row shows, which bytes of the
// codeplug its value comes from, and how a value reads as text. The editor
// draws from them and a program without a screen can use the same labels and
// texts, so they hold no drawing of their own: where a row stands on the
// screen, and what the editor holds while a page is open, are prog/'s.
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

// The pages by number, a kind apart from the menu pages'.
enum class EditorPage : int16_t {
  kGlobalPage = 1, kModeWidePage = 2, kSuperModePage = 3, kSecureOptionPage = 4,
};
using enum EditorPage;

enum ColumnSide : int16_t { kLeftColumn = 0, kRightColumn = 1 };
constexpr int kPageRowCount = 7;  // rows 0 to 6 of a column
constexpr int kPageColumnCount = 2;
// A page's values: one slot a field, and value slots without a row.
constexpr int kFieldValueCount = 12;
// The ModeWide page's two delays, each with a slot of its own.
constexpr int kTimeFieldCount = 2;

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
  int16_t time_slot;  // which of the two time values (time fields only)
};
// The mode count and the name are typed; every other field is stepped.
inline bool IsTextEntry(const FieldDef& fd) {
  return fd.kind == FieldKind::kModeCount || fd.kind == FieldKind::kName;
}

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
  int16_t left_last;   // L
  int16_t right_last;  // R
  std::array<RowDef, kPageRowCount> left;
  std::array<RowDef, kPageRowCount> right;
  std::span<const FieldDef> fields;  // L + R of them
  std::span<const ValueBinding> bindings;
};

// The page's table, or nullptr for a number outside 1 to 4.
const PageDef* PageOf(EditorPage page);
// The field's table entry, or nullptr when the page has no such field.
const FieldDef* FieldOf(EditorPage page, int field);
inline int FieldCount(const PageDef& pd) { return pd.left_last + pd.right_last; }
// Whether field row `field_row` (1 to L + R) is in the left column.
bool IsLeftRow(const PageDef& pd, int field_row);
const RowDef& RowOf(const PageDef& pd, int column, int row);

// The PTT order texts, by order index and priority line.
std::string_view PttOrderText(int order, int line);

// A delay as the page shows it: 9 characters, "0.00   ms" to "25.50   s".
std::string FormatTimeValue(int ms);
// One step of a delay from ms by direction, wrapping round at both ends.
int SteppedTimeValue(int ms, int direction);

// N as three digits with leading zeros.
std::string ModeCountText(int n);
// The number typed into the mode count field; anything that is no number
// gives 0, which the range check then turns away.
int ModeCountValue(std::string_view text);
// The name padded with blanks to 8 characters.
std::string PaddedName(std::string_view name);

// The block a binding's byte is in: block 0, mode record 1 (where the
// mode-wide bytes are read) or the record of `mode`.
int BindingBlock(const ValueBinding& b, int mode);
// The blocks a binding's byte is written into, first to last: every mode
// record of the count for the mode-wide bytes (none when the count is 0,
// never past the image), the one record of `mode`, or block 0.
void BindingStoreBlocks(const CodeplugImage& im, const ValueBinding& b, int mode, int& first,
                        int& last);

#endif  // CODEPLUG_PARAMETER_PAGES_H_
