#include "prog/modes.h"

#include <algorithm>

#include "codeplug/parameter_pages.h"
#include "prog/editor_display.h"
#include "prog/page_layout.h"
#include "prog/page_values.h"
#include "prog/programmer_tables.h"
#include "shell/keys.h"
#include "shell/messages.h"

namespace {

const PageDef& SuperModePage() { return *PageOf(kSuperModePage); }

// The page shows mode m again from the image, with the name current.
void ShowCurrentMode(Editor& e) {
  ShowModeNumber(e);
  e.ed.field = 0;
  e.ed.field_row = 1;
  DrawParameterPage(e, SuperModePage().left_last, SuperModePage().right_last);
}

}  // namespace

int LastShownMode(const EditorState& ed) { return std::clamp<int>(ed.mode_count, 1, kMaxModes); }

int WrapMode(const EditorState& ed, int mode) {
  if (mode <= 0) return LastShownMode(ed);
  if (mode > LastShownMode(ed)) return 1;
  return mode;
}

void SelectMode(Editor& e, int direction) {
  EditorState& ed = e.ed;
  ed.text_pos = 0;
  ed.mode_name = PaddedName(ed.mode_name);
  StorePageValues(e.im, ed, kSuperModePage);
  ed.mode = static_cast<int16_t>(WrapMode(ed, ed.mode + direction));
  ShowCurrentMode(e);
}

void DeleteCurrentMode(Editor& e) {
  EditorState& ed = e.ed;
  // Also with a count of 0: a deletion never takes the count below 1.
  if (ed.mode_count <= 1) {
    ShowInputError(e.sh, kErrModesOutOfRange);
    return;
  }
  Beep(e.sh);
  if (PromptAnsweredWithF2(e.sh, kPromptDeleteMode)) {
    ed.text_pos = 0;
    int n = ed.mode_count;
    DeleteModeRecord(e.im, ed.mode, n);
    if (ed.mode == n) ed.mode = static_cast<int16_t>(n - 1);
    ShowCurrentMode(e);  // reloads N from the image
  }
  ShowPrompt(e.sh, kPromptClear);
  GotoXY(ScreenOf(e.sh), kLeftValueColumn, kFirstRowLine + 1);
}
