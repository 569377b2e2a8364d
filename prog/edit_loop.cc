/*
 * Turns keys into edits of the parameter pages. RunEditLoop reads a key, ActionOfKey looks up what
 * it means on the current page, and Dispatch runs the handler. The handlers share the state in
 * e.ed: page, field, text position and the values shown. Those values live apart from the image,
 * so the handlers for help and for changing pages store them before drawing. The actions that end
 * the loop do not store them, which leaves that to the caller.
 */
#include "prog/edit_loop.h"

#include <array>

#include "codeplug/parameter_pages.h"
#include "console/keyboard.h"
#include "prog/editor_display.h"
#include "prog/field_editing.h"
#include "prog/modes.h"
#include "prog/page_values.h"
#include "shell/help.h"
#include "shell/keys.h"
#include "shell/messages.h"

namespace {

using A = EditAction;
using ByPage = std::array<EditAction, 4>;  // Global, ModeWide, SuperMode, Secure Option

constexpr ByPage All(EditAction a) { return {a, a, a, a}; }

// One row covers the codes from first to last, both included. The extended flag must match too,
// because scan codes and characters share numbers: 59 is F1 as a scan code but ';' as a character,
// which lies in the '(' to '_' row.
struct KeyBinding {
  bool extended;
  uint8_t first;  // a range of characters or scan codes
  uint8_t last;
  ByPage action;
};

// Searched from the top, and the first match wins. The size must follow the number of rows: one
// too large adds a zeroed row that would match plain key 0.
constexpr std::array<KeyBinding, 19> kKeyTable = {{
    {true, kScanUp, kScanUp, All(A::kUp)},
    {true, kScanDown, kScanDown, All(A::kDown)},
    {false, kKeyTab, kKeyTab, All(A::kNextField)},
    {false, kKeyEnter, kKeyEnter, All(A::kNextField)},
    {true, kScanShiftTab, kScanShiftTab, All(A::kPreviousField)},
    {true, kScanLeft, kScanLeft, All(A::kText)},
    {true, kScanRight, kScanRight, All(A::kText)},
    {true, kScanIns, kScanIns, All(A::kText)},
    {true, kScanDel, kScanDel, All(A::kText)},
    {false, kKeyBackspace, kKeyBackspace, All(A::kText)},
    // The characters of a mode name, digits among them.
    {false, ' ', ' ', All(A::kText)},
    {false, '#', '#', All(A::kText)},
    {false, '(', '_', All(A::kText)},
    {false, 'a', 'z', All(A::kText)},
    {true, kScanF1, kScanF1, {A::kHelp, A::kHelp, A::kHelpAndModes, A::kHelp}},
    {true, kScanF2, kScanF2, {A::kSecureOption, A::kInvalid, A::kDeleteMode, A::kInvalid}},
    {true, kScanF3, kScanF3, {A::kInvalid, A::kInvalid, A::kPreviousMode, A::kInvalid}},
    {true, kScanF4, kScanF4, {A::kInvalid, A::kInvalid, A::kNextMode, A::kInvalid}},
    {true, kScanF10, kScanF10,
     {A::kLeavePage, A::kLeavePage, A::kPadNameAndLeave, A::kBackToGlobal}},
}};

// The page must be one PageOf knows, as its pointer is followed at once.
const PageDef& CurrentPage(const Editor& e) { return *PageOf(e.ed.page); }

// Tab, Enter (+1) and Shift+Tab (-1): the field moves, then the arrival step
// runs for the new field number before a Tab past the last field wraps it.
void MoveToField(Editor& e, int direction, uint8_t key, bool extended) {
  EditorState& ed = e.ed;
  const PageDef& pd = CurrentPage(e);
  ed.text_pos = 0;
  BlankInputErrorLine(e.sh);
  // Runs before ed.field changes, so it still sees the number of the field being left.
  MoveFieldCursor(e, direction, pd.left_last, pd.right_last);
  ed.field = static_cast<int16_t>(ed.field + direction);
  TextFieldKey(e, key, ed.page, ed.field, extended);
  // With five fields, Tab on field 4 gives 5, the arrival step sees 5, and only then does the
  // field become 0.
  if (ed.field == FieldCount(pd)) ed.field = 0;
}

// The values shown are stored first, then help takes the screen, and afterwards the frame and page
// are drawn anew. The closing cursor move has a step of 0, so the user returns to the same field.
void Help(Editor& e) {
  EditorState& ed = e.ed;
  const PageDef& pd = CurrentPage(e);
  ed.text_pos = 0;
  StorePageValues(e.im, ed, ed.page);
  // Each page's topics are the help group of its number, one topic a field.
  ShowHelp(e.sh, HelpGroup{static_cast<int16_t>(ed.page)}, HelpTopic{ed.field});
  DrawEditorFrame(e, ed.page);
  DrawParameterPage(e, pd.left_last, pd.right_last);
  MoveFieldCursor(e, 0, pd.left_last, pd.right_last);
}

void HelpAndModes(Editor& e) {
  Help(e);
  e.ed.mode = static_cast<int16_t>(WrapMode(e.ed, e.ed.mode));
  ShowModeNumber(e);
  SetCursor(e.sh, 0);
}

// Sets the page before asking for its definition, which would otherwise be the old page's. Nothing
// is stored here: a caller with edited values must store them first, under the page they belong
// to.
void OpenPage(Editor& e, EditorPage page) {
  EditorState& ed = e.ed;
  ed.page = page;
  ed.field = 0;
  ed.field_row = 1;
  const PageDef& pd = CurrentPage(e);
  DrawEditorFrame(e, page);
  DrawParameterPage(e, pd.left_last, pd.right_last);
}

// An index into the values of the Global page, the one page whose F2 leads to SecureOption.
constexpr int kCloakwireField = 2;
constexpr int kEnabled = 1;

void SecureOption(Editor& e) {
  // The value shown decides, not the byte in the image.
  if (e.ed.values[kCloakwireField] != kEnabled) {
    ShowInputError(e.sh, kErrOptionNotAvailable);
    return;
  }
  StorePageValues(e.im, e.ed, kGlobalPage);
  OpenPage(e, kSecureOptionPage);
}

void BackToGlobal(Editor& e) {
  // ed.values still holds the Secure Option page's values here, so they are stored under that page
  // before OpenPage moves on.
  StorePageValues(e.im, e.ed, kSecureOptionPage);
  e.ed.text_pos = 0;
  ClearScreen(ScreenOf(e.sh));
  OpenPage(e, kGlobalPage);
}

void GreyOnBlack(Editor& e) {
  Screen& s = ScreenOf(e.sh);
  SetTextColor(s, kLightGray);
  SetTextBackground(s, kBlack);
}

// Runs one key; true when the page is left.
bool Dispatch(Editor& e, uint8_t key, bool extended) {
  EditAction a = ActionOfKey(key, extended, e.ed.page);
  switch (a) {
    case A::kUp:
      ChangeFieldValue(e, +1);
      break;
    case A::kDown:
      ChangeFieldValue(e, -1);
      break;
    case A::kNextField:
      MoveToField(e, +1, key, extended);
      break;
    case A::kPreviousField:
      MoveToField(e, -1, key, extended);
      break;
    case A::kText:
      TextFieldKey(e, key, e.ed.page, e.ed.field, extended);
      break;
    case A::kHelp:
      Help(e);
      break;
    case A::kHelpAndModes:
      HelpAndModes(e);
      break;
    case A::kSecureOption:
      SecureOption(e);
      break;
    case A::kDeleteMode:
      DeleteCurrentMode(e);
      break;
    case A::kPreviousMode:
      SelectMode(e, -1);
      break;
    case A::kNextMode:
      SelectMode(e, +1);
      break;
    case A::kLeavePage:
      GreyOnBlack(e);
      return true;
    case A::kPadNameAndLeave:
      GreyOnBlack(e);
      // The padded name stays in the editor state, where the caller finds it once the loop has
      // ended.
      e.ed.mode_name = PaddedName(e.ed.mode_name);
      return true;
    case A::kBackToGlobal:
      // The colours are set before BackToGlobal clears the screen. Unlike F10 on the other pages,
      // this one stays in the loop.
      GreyOnBlack(e);
      BackToGlobal(e);
      break;
    case A::kInvalid:
      ShowInputError(e.sh, kErrInvalidKey);
      break;
  }
  return false;
}

}  // namespace

// Pages count from 1 and the actions from 0, so F2 on page 3 takes action[2], kDeleteMode. A key
// in no row is invalid: '$' (36) falls between '#' (35) and '(' (40).
EditAction ActionOfKey(uint8_t key, bool extended, EditorPage page) {
  const int n = static_cast<int>(page);
  if (n < 1 || n > 4) return A::kInvalid;
  for (const KeyBinding& b : kKeyTable) {
    if (b.extended == extended && key >= b.first && key <= b.last) {
      return b.action[static_cast<size_t>(n - 1)];
    }
  }
  return A::kInvalid;
}

bool EditKey(Editor& e, uint8_t key, bool extended) {
  SetCursor(e.sh, 0);
  return Dispatch(e, key, extended);
}

// Resets the field and its row but neither sets nor draws the page, so ed.page must be valid
// before the call.
void RunEditLoop(Editor& e) {
  e.ed.field = 0;
  e.ed.field_row = 1;
  for (;;) {
    PcKey key = ReadShellKey(e.sh);
    if (EditKey(e, key.code, key.extended)) return;
  }
}
