#include "shell/help.h"

#include <string>

#include "platform/files.h"
#include "shell/io_check.h"
#include "shell/keys.h"
#include "shell/messages.h"
#include "shell/screen_frame.h"

namespace {

constexpr ScreenNumber kHelpScreen{0};
constexpr std::string_view kNoHelpFileAlert = "No help file found-ZN4HELP.DTA";
constexpr std::string_view kUnreadableAlert = "Unable to read install file - Reinstall.";
constexpr std::string_view kPressAnyKeyRow =
    "                      - PRESS ANY KEY TO RETURN TO MENU -                       ";
static_assert(kPressAnyKeyRow.size() == kScreenColumns);

void SetColours(Screen& s, uint8_t fg, uint8_t bg) {
  SetTextColor(s, fg);
  SetTextBackground(s, bg);
}

// The page drawn from the file, which is read as far as the topic's last
// line; false when a file step failed (its message has been shown).
bool DrawHelpPage(Shell& sh, int start) {
  Platform& p = *sh.platform;
  Screen& s = ScreenOf(sh);
  GotoXY(s, kHelpColumn, kHelpFirstRow);
  DosFile f;
  DosBind(p.files, p.host, f, kHelpFileName);
  if (CheckIo(sh, true)) return false;
  DosOpenText(p.files, f);
  if (CheckIo(sh, true)) return false;

  std::string line;
  for (int i = 0; i <= start + kHelpTopicLines && DosReadLine(p.files, f, line); ++i) {
    if (start < i) {
      PutText(s, line);
      GotoXY(s, kHelpColumn, kHelpFirstRow + i - start);
    }
  }

  SetColours(s, kBlack, kLightGray);
  const std::string blank(kScreenColumns, ' ');
  GotoXY(s, 1, 22);
  PutText(s, blank);
  GotoXY(s, 1, 23);
  PutText(s, kPressAnyKeyRow);
  GotoXY(s, 1, 24);
  PutText(s, blank);
  SetColours(s, kLightGray, kBlack);

  bool failed = CheckIo(sh, true);
  DosClose(p.files, f);
  return !CheckIo(sh, true) && !failed;
}

}  // namespace

void ShowHelp(Shell& sh, HelpGroup group, HelpTopic topic) {
  Screen& s = ScreenOf(sh);
  SetColours(s, kLightGray, kBlack);
  if (!FileExists(sh, kHelpFileName)) {
    ShowAlert(sh, kNoHelpFileAlert);
    return;
  }
  ClearScreen(s);
  DrawScreenTitle(sh, kHelpScreen);
  // The topic's lines follow line `start`.
  const int start = HelpTopicFirstLine(group, topic) - 1;
  // Drawn once: the page stands as it is until a key waits, and a help file
  // of any size costs one read per page shown.
  if (!DrawHelpPage(sh, start)) ShowAlert(sh, kUnreadableAlert);
  while (!ShellKeyPressed(sh)) {
  }
  FlushKeyboard(sh);
  ClearScreen(s);
}
