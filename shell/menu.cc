/*
 * DrawMenuPage paints a page from the program's tables, and SelectMenu draws it once and then
 * loops on ReadCommandKey. Keys are refused at two levels: ReadCommandKey turns away those outside
 * the key set, and SelectMenu those whose code has no entry in kChoices.
 */
#include "shell/menu.h"

#include <array>

#include "shell/keys.h"
#include "shell/messages.h"
#include "shell/screen_frame.h"

namespace {

struct ChoiceOfCode {
  int16_t code;
  int16_t choice;
};

constexpr std::array<ChoiceOfCode, 6> kChoices = {{
    {kCmdF1, kChoiceF1}, {kCmdF2, kChoiceF2}, {kCmdF3, kChoiceF3},
    {kCmdF4, kChoiceF4}, {kCmdF5, kChoiceF5}, {kCmdF10, kChoiceF10},
}};

}  // namespace

std::string ControllerVersionText(ControllerVersion v) {
  // This pair is reported as 1.0 instead of by its numbers. Otherwise a zero in either part means
  // unknown, so 2 and 0 give no text.
  if (v.major == 179 && v.minor == 162) return "Controller Ver# 1.0";
  if (v.major == 0 || v.minor == 0) return {};
  return "Controller Ver# " + std::to_string(v.major) + "." + std::to_string(v.minor);
}

void DrawMenuPage(Shell& sh, MenuPageNumber page) {
  const ShellTables& t = *sh.tables;
  const int number = static_cast<int16_t>(page);
  DrawScreenTitle(sh, ScreenNumber{static_cast<int16_t>(page)});
  // The title is drawn even for a page outside the table. The check must come before the
  // subtraction, as page 0 would wrap to a huge index.
  if (number < 1 || static_cast<size_t>(number) > t.menu_pages.size()) return;
  const auto index = static_cast<size_t>(number - 1);
  Screen& s = ScreenOf(sh);
  SetTextColor(s, kBlack);
  SetTextBackground(s, kLightGray);
  GotoXY(s, 1, 22);
  PutText(s, t.key_number_row);
  if (index < t.key_bars.size()) {
    GotoXY(s, 1, 23);
    PutText(s, t.key_bars[index].row23);
    GotoXY(s, 1, 24);
    PutText(s, t.key_bars[index].row24);
  }
  if (page == t.version_page) {
    std::string version = ControllerVersionText(sh.controller_version);
    if (!version.empty()) WriteAt(sh, version, 57, 7, true, false);
  }
  const MenuPage& mp = t.menu_pages[index];
  for (int i = 1; i <= mp.line_count && i <= 10; ++i) {
    WriteAt(sh, mp.lines[static_cast<size_t>(i - 1)], mp.column, mp.first_row + i - 1, false, false);
  }
}

int16_t SelectMenu(Shell& sh, MenuPageNumber page, KeySetNumber key_set) {
  DrawMenuPage(sh, page);
  for (;;) {
    int16_t code = ReadCommandKey(sh, key_set);
    // A single blank covers only the first letter of an alert still standing; the rest stays
    // readable.
    ShowAlert(sh, " ");
    for (const ChoiceOfCode& c : kChoices) {
      if (c.code == code) return c.choice;
    }
    // Reached by keys that the set knows but that pick no entry, such as F8 with code 25.
    ShowInputError(sh, kErrInvalidKey);
  }
}
