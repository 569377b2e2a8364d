#include "prog/editor.h"

#include <array>

#include "codeplug/parameter_pages.h"
#include "prog/edit_loop.h"
#include "prog/editor_context.h"
#include "prog/editor_display.h"
#include "prog/page_values.h"
#include "prog/programmer_tables.h"
#include "shell/help.h"
#include "shell/menu.h"

namespace {

constexpr int16_t kReturnChoice = 9;
constexpr HelpTopic kHelpTopicChangeMenu{0};

// What opening and leaving each page of the menu does beyond drawing it and
// storing it.
struct PageVisit {
  bool resets_text_pos;   // the page has a text-entry field
  bool starts_on_mode_1;  // SuperMode: each visit begins at the first mode
  bool resets_records;    // records beyond the count are set to defaults
};

// By page 1 to 3: Global, ModeWide, SuperMode.
constexpr std::array<PageVisit, 3> kVisits = {{
    {true, false, true},
    {false, false, false},
    {true, true, true},
}};

int16_t ChooseOnMenu(Shell& sh) {
  return static_cast<int16_t>(SelectMenu(sh, kPageChange, kKeySetMenu) - 1);
}

void VisitPage(Editor& e, EditorPage page) {
  const PageVisit& v = kVisits[static_cast<size_t>(page) - 1];
  const PageDef& pd = *PageOf(page);
  EditorState& ed = e.ed;
  ed.page = page;
  ed.field = 0;
  ed.field_row = 1;
  if (v.resets_text_pos) ed.text_pos = 0;
  if (v.starts_on_mode_1) ed.mode = 1;
  DrawEditorFrame(e, page);
  DrawParameterPage(e, pd.left_last, pd.right_last);
  RunEditLoop(e);
  // The Secure Option page always returns to the Global page before the
  // loop ends, so the page left is the one opened.
  StorePageValues(e.im, ed, page);
  SyncModeBlocks(e.im);
  if (v.resets_records) {
    InitCodeplugBlocks(e.im, ModeCount(e.im) + 1, kLastBlock, 0, kBlockSize - 1);
    ForgetResetRecords(ed);
  }
}

}  // namespace

void EditParameters(Shell& sh, CodeplugImage& im, EditorState& ed, int16_t choice) {
  Editor e{sh, im, ed};
  while (choice != kReturnChoice) {
    if (choice == 0) {
      ShowHelp(sh, kHelpGroupMenus, kHelpTopicChangeMenu);
    } else if (choice >= ChangeMenuChoice(kGlobalPage) &&
               choice <= ChangeMenuChoice(kSuperModePage)) {
      VisitPage(e, static_cast<EditorPage>(choice));
    }
    ClearScreen(ScreenOf(sh));
    choice = ChooseOnMenu(sh);
  }
}
