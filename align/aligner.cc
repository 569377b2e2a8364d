/*
 * Runs the program from the host notices to the restored cursor, with one loop for each menu page.
 * RunAligner enters AlignMainMenu, which reads the port, calibrates the bus and hands each submenu
 * its first choice; a submenu loops until F10 and returns. The Aligner record carries the shell,
 * the bus variables and the exit flag between them.
 */
#include "align/aligner.h"

#include "align/adjustment_screen.h"
#include "align/align_tables.h"
#include "shell/help.h"
#include "shell/host_notices.h"
#include "shell/install_alerts.h"
#include "shell/keys.h"
#include "shell/menu.h"

namespace {

// Help topics of the menu pages, group 7.
constexpr HelpTopic kHelpTopicMainMenu{5};
constexpr HelpTopic kHelpTopicRepeaterMenu{6};
constexpr HelpTopic kHelpTopicSecureCardMenu{7};

void Clear(Aligner& al) { ClearScreen(ScreenOf(al.shell)); }

}  // namespace

void RunAligner(Aligner& al) {
  Clear(al);
  SetCursor(al.shell, 0);
  ShowHostNotices(al.shell, al.shell.platform->host.notices);
  AlignMainMenu(al);
  SetCursor(al.shell, 1);
}

void AlignMainMenu(Aligner& al) {
  Shell& sh = al.shell;
  // Cleared on entry, or a record that had been through the menu once would skip the loop.
  al.exit_requested = false;
  // The port word comes from this file, so it must be read before the port notices and the bus
  // request that use it.
  ReadInstallFile(sh, al.install);
  ShowHostNotices(sh, SerialPortNotices(*sh.platform, al.install.port_word));
  al.bus.port = al.install.port_word;
  al.bus.result = 0;
  BusRequest(*sh.platform, al.bus.result, al.bus.data, kBusLineAddress, 0, kBusCmdCalibrate,
             al.bus.port, al.bus.report);

  while (!al.exit_requested) {
    switch (SelectMenu(sh, kAlignPageMain, kAlignKeySetThree)) {
      case kChoiceF1:
        Clear(al);
        ShowHelp(sh, kHelpGroupMenus, kHelpTopicMainMenu);
        break;
      case kChoiceF2:
        Clear(al);
        // The argument is worked out first: the submenu page is drawn and its first key read
        // before the call, and F10 there comes straight back.
        RepeaterAlignMenu(al, SelectMenu(sh, kAlignPageRepeater, kAlignKeySetTwo));
        Clear(al);
        break;
      case kChoiceF3:
        Clear(al);
        SecureCardAlignMenu(al, SelectMenu(sh, kAlignPageSecureCard, kAlignKeySetThree));
        Clear(al);
        break;
      case kChoiceF10:
        al.exit_requested = true;
        SetCursor(sh, 0);
        Clear(al);
        break;
      default:
        break;
    }
  }
}

void RepeaterAlignMenu(Aligner& al, int16_t choice) {
  Shell& sh = al.shell;
  while (choice != kChoiceF10) {
    switch (choice) {
      case kChoiceF1:
        Clear(al);
        ShowHelp(sh, kHelpGroupMenus, kHelpTopicRepeaterMenu);
        break;
      case kChoiceF2:
        // The screen is not cleared first, so when the start fails the message stands on the menu
        // page.
        LowPowerScreen(al);
        break;
      default:
        break;
    }
    choice = SelectMenu(sh, kAlignPageRepeater, kAlignKeySetTwo);
  }
}

void SecureCardAlignMenu(Aligner& al, int16_t choice) {
  Shell& sh = al.shell;
  while (choice != kChoiceF10) {
    switch (choice) {
      case kChoiceF1:
        Clear(al);
        ShowHelp(sh, kHelpGroupMenus, kHelpTopicSecureCardMenu);
        break;
      case kChoiceF2:
        CodedDeviationScreen(al);
        break;
      case kChoiceF3:
        DecryptedAudioScreen(al);
        break;
      default:
        break;
    }
    choice = SelectMenu(sh, kAlignPageSecureCard, kAlignKeySetThree);
  }
}
