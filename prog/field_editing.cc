/*
 * Turns keystrokes into changes of the current field's value in the editor's state and redraws the
 * field at once. Up and Down come in through ChangeFieldValue, which steps a value or refuses a
 * text-entry field. Typed keys come in through TextFieldKey, which classifies the key and passes
 * it to the mode count's or the name's handler. Both handlers share text_pos, the number of
 * characters before the text cursor, which stands one past the last index once the field is full.
 * The count's number is worked out again and checked after each digit typed, deleted or inserted.
 */
#include "prog/field_editing.h"

#include <algorithm>
#include <array>
#include <string>

#include "codeplug/parameter_pages.h"
#include "console/keyboard.h"
#include "prog/editor_display.h"
#include "prog/page_layout.h"
#include "prog/page_values.h"
#include "shell/keys.h"
#include "shell/messages.h"

namespace {

// What a key does inside a text-entry field.
enum class TextKey : uint8_t { kCharacter, kBackspace, kDel, kIns, kLeft, kRight, kArrive, kOther };

struct TextKeyOfCode {
  bool extended;
  uint8_t code;
  TextKey what;
};

// The extended flag is part of the match because a scan code and a character code can have the
// same number.
constexpr std::array<TextKeyOfCode, 8> kTextKeys = {{
    {false, kKeyBackspace, TextKey::kBackspace},
    {false, kKeyTab, TextKey::kArrive},
    {false, kKeyEnter, TextKey::kArrive},
    {true, kScanShiftTab, TextKey::kArrive},
    {true, kScanDel, TextKey::kDel},
    {true, kScanIns, TextKey::kIns},
    {true, kScanLeft, TextKey::kLeft},
    {true, kScanRight, TextKey::kRight},
}};

TextKey ClassifyKey(uint8_t key, bool extended) {
  for (const TextKeyOfCode& k : kTextKeys) {
    if (k.extended == extended && k.code == key) return k.what;
  }
  // A plain code outside the table, a control code included, counts as a character and is left to
  // the field's own character test to refuse.
  return extended ? TextKey::kOther : TextKey::kCharacter;
}

// Where the two text-entry fields stand, and how far their text runs.
constexpr int kCountLine = 12;
constexpr int kNameLine = 11;
constexpr int kTextColumn = kLeftValueColumn;
constexpr int kCountLastPos = kModeCountDigits - 1;  // 2
constexpr int kNameLastPos = kModeNameLength - 1;    // 7

// Text typed into a field is black on light grey.
void WriteField(Editor& e, std::string_view text, int col, int line) {
  WriteAt(e.sh, text, col, line, false, true);
}

// Sets the screen's current colours back after a character was written in the field's colours;
// cells already drawn keep theirs.
void RestoreGrey(Editor& e) {
  Screen& s = ScreenOf(e.sh);
  SetTextColor(s, kLightGray);
  SetTextBackground(s, kBlack);
}

void ShowTextCursor(Editor& e, int col, int line) {
  GotoXY(ScreenOf(e.sh), col, line);
  SetCursor(e.sh, 1);
}

// Character p (counted from 1) of text becomes c; a text shorter than p
// takes c at its end.
void PutCharacter(std::string& text, int p, char c) {
  if (static_cast<int>(text.size()) < p) {
    text.push_back(c);
  } else {
    text[static_cast<size_t>(p - 1)] = c;
  }
}

// Deletes character p (counted from 1), if the text has one.
void DeleteCharacter(std::string& text, int p) {
  if (p >= 1 && p <= static_cast<int>(text.size())) text.erase(static_cast<size_t>(p - 1), 1);
}

// Backspace in either text field. Before the first character both fields
// give the mode count's message, as the technician has always seen it.
void BackspaceKey(Editor& e, std::string& text, int16_t& p, int line) {
  // At p 0 nothing is deleted, yet the decrement below still runs, so that -1 marks a Backspace
  // before the first character.
  if (p > 0) DeleteCharacter(text, p);
  --p;
  if (p < 0) {
    ShowInputError(e.sh, kErrModesOutOfRange);
    p = 0;
  }
  // The added blank covers the cell a shortened text gives up: "101" with p 1 becomes "01", and
  // the blank clears the third cell.
  WriteField(e, text + " ", kTextColumn, line);
  ShowTextCursor(e, kTextColumn + p, line);
}

// Drops character `last` (counted from 1) and inserts c before character
// p + 1, at the end when the text is shorter; returns the insert's index.
size_t InsertCharacter(std::string& text, int p, int last, char c) {
  // Deleting first keeps the text within `last` characters: "012" with p 0 loses its 2 and takes a
  // 0 in front, giving "001".
  DeleteCharacter(text, last);
  // Del can leave the text ending before p, and std::string::insert throws for an index past the
  // end.
  size_t at = std::min(static_cast<size_t>(p), text.size());
  text.insert(at, 1, c);
  return at;
}

// Call this after the text has changed. The check may replace text, number and text_pos, so a
// caller can't rely on what it held before.
void UpdateModeCount(Editor& e) {
  e.ed.mode_count = static_cast<int16_t>(ModeCountValue(e.ed.mode_count_text));
  CheckModeCount(e);
}

// Typing overwrites in place, and the whole number is checked after each digit, with the digits
// not yet typed over still counting. On "001", typing 1, 2, 9 gives 101, 121 and then 129, which
// is out of range and puts "001" back. A leading 2 makes 201 and is taken back at once.
void ModeCountKey(Editor& e, uint8_t key, TextKey what) {
  std::string& t = e.ed.mode_count_text;
  int16_t& p = e.ed.text_pos;
  switch (what) {
    case TextKey::kCharacter:
      if (key < '0' || key > '9') {
        ShowInputError(e.sh, kErrInvalidKey);
      } else if (p <= kCountLastPos) {
        GotoXY(ScreenOf(e.sh), kTextColumn + p, kCountLine);
        // The last digit has no cell after it, so the cursor is hidden. This must come before the
        // check, which shows the cursor again when it resets the count.
        SetCursor(e.sh, p == kCountLastPos ? 0 : 1);
        ++p;
        // p has already moved on and now counts the digit from 1, as PutCharacter expects;
        // kTextColumn - 1 + p is still the digit's own column.
        WriteField(e, std::string(1, static_cast<char>(key)), kTextColumn - 1 + p, kCountLine);
        PutCharacter(t, p, static_cast<char>(key));
        UpdateModeCount(e);
        RestoreGrey(e);
      } else {
        ShowInputError(e.sh, kErrModesOutOfRange);
        t = "001";
        e.ed.mode_count = 1;
        WriteField(e, t, kTextColumn, kCountLine);
        p = 0;
        ShowTextCursor(e, kTextColumn, kCountLine);
        CheckModeCount(e);
      }
      return;
    case TextKey::kBackspace:
      BackspaceKey(e, t, p, kCountLine);
      UpdateModeCount(e);
      return;
    case TextKey::kDel:
    case TextKey::kIns:
      if (p > kCountLastPos) {
        ShowInputError(e.sh, kErrInvalidKey);
        return;
      }
      if (what == TextKey::kDel) {
        DeleteCharacter(t, p + 1);
        // Clears the cell the last digit stood in, as the text is now one shorter: "012" becomes
        // "12" and its third cell goes blank.
        WriteField(e, " ", kTextColumn + static_cast<int>(t.size()), kCountLine);
        WriteField(e, t, kTextColumn, kCountLine);
      } else {
        // The inserted "0" shows as a blank until the text is drawn again.
        size_t at = InsertCharacter(t, p, kModeCountDigits, '0');
        std::string shown = t;
        shown[at] = ' ';
        WriteField(e, shown, kTextColumn, kCountLine);
      }
      ShowTextCursor(e, kTextColumn + p, kCountLine);
      // Ins at the start of "001" makes "000", which this check turns back into "001".
      UpdateModeCount(e);
      return;
    case TextKey::kLeft:
    case TextKey::kRight:
      // From p 3, past the last digit, both keys lead to 2: Left steps there and Right is clamped
      // to it.
      p = static_cast<int16_t>(std::clamp(p + (what == TextKey::kLeft ? -1 : 1), 0, kCountLastPos));
      ShowTextCursor(e, kTextColumn + p, kCountLine);
      return;
    case TextKey::kArrive:
      // Zeros in front leave the number as it was ("12" becomes "012"), so no new check is needed.
      if (t.size() < kModeCountDigits) t.insert(0, kModeCountDigits - t.size(), '0');
      p = 0;
      return;
    case TextKey::kOther:
      ShowInputError(e.sh, kErrInvalidKey);
      return;
  }
}

void ModeNameKey(Editor& e, uint8_t key, TextKey what) {
  std::string& s = e.ed.mode_name;
  int16_t& p = e.ed.text_pos;
  switch (what) {
    case TextKey::kCharacter: {
      if (!IsNameCharacter(key)) {
        ShowInputError(e.sh, kErrInvalidKey);
        return;
      }
      char c = static_cast<char>(UpCase(key));
      if (p <= kNameLastPos) {
        GotoXY(ScreenOf(e.sh), kTextColumn + p, kNameLine);
        SetCursor(e.sh, p == kNameLastPos ? 0 : 1);
        ++p;
        WriteField(e, std::string(1, c), kTextColumn - 1 + p, kNameLine);
        PutCharacter(s, p, c);
        RestoreGrey(e);
      } else {
        ShowInputError(e.sh, kErrNameTooLong);
        s.assign(kModeNameLength, ' ');
        WriteField(e, s, kTextColumn, kNameLine);
        ShowTextCursor(e, kTextColumn + kNameLastPos, kNameLine);
        // The cursor goes to the last cell, not the first, so the next character typed becomes the
        // eighth, after seven blanks.
        p = kNameLastPos;
      }
      return;
    }
    case TextKey::kBackspace:
      BackspaceKey(e, s, p, kNameLine);
      return;
    case TextKey::kDel:
    case TextKey::kIns:
      if (p > kNameLastPos) {
        ShowInputError(e.sh, kErrNameTooLong);
      } else if (what == TextKey::kDel) {
        DeleteCharacter(s, p + 1);
        WriteField(e, " ", kTextColumn + static_cast<int>(s.size()), kNameLine);
      } else {
        // A full name loses its eighth character here, while a shorter one only moves its tail
        // right: "MDE   1" with p 1 becomes "M DE   1".
        InsertCharacter(s, p, kModeNameLength, ' ');
      }
      WriteField(e, s, kTextColumn, kNameLine);
      ShowTextCursor(e, kTextColumn + p, kNameLine);
      return;
    case TextKey::kLeft:
    case TextKey::kRight:
      p = static_cast<int16_t>(std::clamp(p + (what == TextKey::kLeft ? -1 : 1), 0, kNameLastPos));
      ShowTextCursor(e, kTextColumn + p, kNameLine);
      return;
    case TextKey::kArrive:
      s = PaddedName(s);
      p = 0;
      return;
    case TextKey::kOther:
      ShowInputError(e.sh, kErrInvalidKey);
      return;
  }
}

// Up and Down on a text-entry field are refused with the message that says
// what the field takes.
struct TextEntryRefusal {
  FieldKind kind;
  InputErrorCode error;
};
constexpr std::array<TextEntryRefusal, 2> kTextEntryRefusals = {{
    {FieldKind::kModeCount, kErrTypeNumeric},
    {FieldKind::kName, kErrAlphanumericOnly},
}};

InputErrorCode UpDownRefusal(FieldKind kind) {
  for (const TextEntryRefusal& r : kTextEntryRefusals) {
    if (r.kind == kind) return r.error;
  }
  return kErrInvalidKey;
}

}  // namespace

// The backquote, 0x60, lies between the last two ranges and is refused. Lower-case letters pass
// because ModeNameKey converts them before they reach the name.
bool IsNameCharacter(uint8_t c) {
  return c == ' ' || c == '#' || (c >= '(' && c <= '_') || (c >= 'a' && c <= 'z');
}

void ChangeFieldValue(Editor& e, int direction) {
  EditorState& ed = e.ed;
  // Blanked first, so that a refusal shown further down stays on the line.
  BlankInputErrorLine(e.sh);
  const FieldDef* fd = FieldOf(ed.page, ed.field);
  if (fd == nullptr) return;
  if (IsTextEntry(*fd)) {
    ShowInputError(e.sh, UpDownRefusal(fd->kind));
    return;
  }
  int16_t& value = ed.values[static_cast<size_t>(ed.field)];
  int v = value + direction;
  // max is itself a legal value. With max 5, Up from 5 gives 6 and wraps to 0, and Down from 0
  // gives -1 and wraps to 5.
  if (v > fd->max) v = 0;
  if (v < 0) v = fd->max;
  value = static_cast<int16_t>(v);
  if (fd->kind == FieldKind::kTime) StepTimeValue(ed, direction, ed.field);
  const FieldPlace at = FieldPlaceOf(*PageOf(ed.page), ed.field);
  for (int j = 0; j < FieldLines(*fd); ++j) {
    std::string text = FieldLineText(ed, ed.page, ed.field, j);
    // Only the first line carries the highlight. The others are rewritten too, since one step can
    // change every line of the field.
    if (j == 0) {
      DrawHighlighted(e.sh, text, at.column, at.line);
    } else {
      WriteAt(e.sh, text, at.column, at.line + j, false, false);
    }
  }
}

void TextFieldKey(Editor& e, uint8_t key, EditorPage page, int field, bool extended) {
  TextKey what = ClassifyKey(key, extended);
  const FieldDef* fd = FieldOf(page, field);
  if (fd == nullptr || !IsTextEntry(*fd)) {
    if (what != TextKey::kArrive) ShowInputError(e.sh, kErrInvalidKey);
    return;
  }
  if (fd->kind == FieldKind::kModeCount) {
    ModeCountKey(e, key, what);
  } else {
    // A text-entry field that is not the mode count is handled as a name, so a further text kind
    // would need a branch of its own.
    ModeNameKey(e, key, what);
  }
}

// Text, number, screen and text_pos are reset together, so typing starts over at the first digit.
// ModeCountKey's p refers to text_pos and follows the reset.
void CheckModeCount(Editor& e) {
  EditorState& ed = e.ed;
  if (ed.mode_count >= 1 && ed.mode_count <= kMaxModes) return;
  ShowInputError(e.sh, kErrModesOutOfRange);
  ed.mode_count_text = "001";
  ed.mode_count = 1;
  WriteField(e, ed.mode_count_text, kTextColumn, kCountLine);
  ShowTextCursor(e, kTextColumn, kCountLine);
  ed.text_pos = 0;
}
