#include "prog/programmer.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bus/bus_driver.h"
#include "platform/startup_checks.h"
#include "files/history.h"
#include "prog/archive_file.h"
#include "prog/codeplug_checks.h"
#include "prog/editor.h"
#include "prog/programmer_tables.h"
#include "prog/transfer_screen.h"
#include "shell/help.h"
#include "shell/host_notices.h"
#include "shell/install_alerts.h"
#include "shell/io_check.h"
#include "shell/keys.h"
#include "shell/menu.h"
#include "shell/messages.h"
#include "shell/screen_frame.h"

namespace {

// Help topics of the menu pages, group 7.
constexpr HelpTopic kHelpTopicGetSave{1};
constexpr HelpTopic kHelpTopicProgramRead{2};
constexpr HelpTopic kHelpTopicMainMenu{3};

// Row-25 texts of the transfers.
constexpr std::string_view kReadKept = "Read not complete: the codeplug in memory was kept";
constexpr std::string_view kVerified = "Codeplug programmed and verified";
constexpr std::string_view kNotVerified = "Codeplug programmed; reading it back did not complete";

void Clear(Programmer& pg) { ClearScreen(ScreenOf(pg.shell)); }

// The menu page drawn next clears row 25, so what a transfer has to say there
// waits for a key, as the start-up notices do.
void Tell(Programmer& pg, std::string_view text) {
  ShowNoticesUntilKey(pg.shell, {std::string(text)});
}

// Keeps the image in the history folder with the description in memory.
// What went wrong, for the notice line; empty when it was kept or is off.
std::string KeepHistory(Programmer& pg, HistoryKind kind) {
  Platform& p = *pg.shell.platform;
  ArchiveRecord rec = pg.archive;
  rec.image = pg.image;
  HistoryResult r = KeepHistoryRecord(p.files, p.host, p.clock->LocalDateTime(), kind, rec);
  if (r.status != HistoryStatus::kFailed) return {};
  return HistoryNotice(r, IoResultMessage(r.io_code), kMaxScreenText - kNoticeKeyHint.size());
}

void ProgramImage(Programmer& pg) {
  Shell& sh = pg.shell;
  Clear(pg);
  DrawScreenTitle(sh, kScreenProgramming);
  if (!ProgramCodeplug(sh, pg.bus, pg.image)) return;
  const bool verify = sh.platform->host.verify;
  std::string history = KeepHistory(pg, HistoryKind::kProgrammed);
  if (!history.empty()) Tell(pg, history);
  if (!verify) return;
  DrawScreenTitle(sh, kScreenProgramming);
  VerifyOutcome v = VerifyProgrammedCodeplug(sh, pg.bus, pg.image);
  if (!v.complete) {
    Tell(pg, kNotVerified);
  } else if (v.first_difference < 0) {
    // Nothing to acknowledge: it stands on the page drawn next, as the ports'
    // notices of a transfer that went through do.
    sh.notice_for_next_screen = std::string(kVerified);
  }
}

void ReadImage(Programmer& pg) {
  Shell& sh = pg.shell;
  Clear(pg);
  DrawScreenTitle(sh, kScreenReading);
  bool complete = ReadCodeplug(sh, pg.bus, pg.image);
  ClearScreenKeepAlert(sh);
  if (!complete) {
    // The key that acknowledged the failure acknowledges this too otherwise.
    FlushKeyboard(sh);
    Tell(pg, kReadKept);
    return;
  }
  // As it came from the repeater, before the limits are applied.
  std::string history = KeepHistory(pg, HistoryKind::kRead);
  if (!history.empty()) Tell(pg, history);
  CheckCodeplugLimits(sh, pg.image);
  SyncModeBlocks(pg.image);
}

void ConfirmExit(Programmer& pg) {
  Beep(pg.shell);
  if (PromptAnsweredWithF2(pg.shell, kPromptExit)) {
    pg.exit_requested = true;
    SetCursor(pg.shell, 0);
    Clear(pg);
  } else {
    ShowPrompt(pg.shell, kPromptClear);
  }
}

}  // namespace

Programmer::Programmer(Platform& p) : shell{&p, &kProgrammerTables, {}} {}

void RunProgrammer(Programmer& pg) {
  pg.shell.controller_version = {};
  Clear(pg);
  SetCursor(pg.shell, 0);
  ShowHostNotices(pg.shell, pg.shell.platform->host.notices);
  InitCodeplugBlocks(pg.image, pg.editor, 0, kLastBlock, 0, kBlockSize - 1);
  MainMenu(pg);
  SetCursor(pg.shell, 1);
}

void MainMenu(Programmer& pg) {
  Shell& sh = pg.shell;
  pg.exit_requested = false;
  pg.archive.description = "REPEATER";
  ReadInstallFile(sh, pg.install);
  pg.bus.port = pg.install.port_word;
  pg.data_directory.text = pg.install.data_directory.substr(0, 79);
  pg.data_directory.field_offset = static_cast<int16_t>(pg.install.data_directory.size() + 1);
  // What would fail at the first transfer or SAVE is told before the menu.
  std::vector<std::string> early = SerialPortNotices(*sh.platform, pg.install.port_word);
  for (std::string& n : DataDirectoryNotices(sh.platform->files, sh.platform->host,
                                             pg.install.data_directory)) {
    early.push_back(std::move(n));
  }
  ShowHostNotices(sh, early);
  BusRequest(*sh.platform, pg.bus.result, pg.bus.data, kBusLineAddress, 0, kBusCmdCalibrate,
             pg.bus.port);

  while (!pg.exit_requested) {
    switch (SelectMenu(sh, kPageMain, kKeySetMenu)) {
      case kChoiceF1:
        Clear(pg);
        ShowHelp(sh, kHelpGroupMenus, kHelpTopicMainMenu);
        break;
      case kChoiceF2:
        Clear(pg);
        EditParameters(sh, pg.image, pg.editor,
                       static_cast<int16_t>(SelectMenu(sh, kPageChange, kKeySetMenu) - 1));
        Clear(pg);
        break;
      case kChoiceF3:
        Clear(pg);
        GetSaveMenu(pg, SelectMenu(sh, kPageGetSave, kKeySetFunctions));
        Clear(pg);
        break;
      case kChoiceF4:
        Clear(pg);
        sh.controller_version = {};
        ProgramReadMenu(pg, SelectMenu(sh, kPageProgramRead, kKeySetFunctions));
        Clear(pg);
        break;
      case kChoiceF10:
        ConfirmExit(pg);
        break;
      default:
        break;
    }
  }
}

void GetSaveMenu(Programmer& pg, int16_t choice) {
  Shell& sh = pg.shell;
  while (choice != kChoiceF10) {
    switch (choice) {
      case kChoiceF1:
        Clear(pg);
        ShowHelp(sh, kHelpGroupMenus, kHelpTopicGetSave);
        break;
      case kChoiceF2:
        Clear(pg);
        DrawScreenTitle(sh, kScreenGetSaveFile);
        if (!GetArchiveFile(sh, pg.archive, pg.data_directory, kArchiveExtension)) {
          pg.image = pg.archive.image;
          VerifyChecksum(sh, pg.image);
          CheckCodeplugLimits(sh, pg.image);
        }
        break;
      case kChoiceF3:
        Clear(pg);
        DrawScreenTitle(sh, kScreenGetSaveFile);
        SetChecksum(pg.image);
        pg.archive.image = pg.image;
        EnterSystemDescription(sh, pg.archive);
        SaveArchiveFile(sh, pg.archive, pg.data_directory, kArchiveExtension);
        break;
      case kChoiceF4:
        Clear(pg);
        RenameArchiveFile(sh, pg.data_directory, kArchiveExtension);
        ClearScreenKeepAlert(sh);
        break;
      case kChoiceF5:
        Clear(pg);
        DeleteArchiveFile(sh, pg.data_directory, kArchiveExtension);
        ClearScreenKeepAlert(sh);
        break;
      default:
        break;
    }
    choice = SelectMenu(sh, kPageGetSave, kKeySetFunctions);
  }
}

void ProgramReadMenu(Programmer& pg, int16_t choice) {
  Shell& sh = pg.shell;
  sh.controller_version = {};
  while (choice != kChoiceF10) {
    switch (choice) {
      case kChoiceF1:
        Clear(pg);
        ShowHelp(sh, kHelpGroupMenus, kHelpTopicProgramRead);
        choice = SelectMenu(sh, kPageProgramRead, kKeySetMenu);
        continue;
      case kChoiceF2:
        Beep(sh);
        if (PromptAnsweredWithF2(sh, kPromptProgram)) ProgramImage(pg);
        ShowPrompt(sh, kPromptClear);
        break;
      case kChoiceF3:
        ReadImage(pg);
        break;
      default:  // F4, F5: no entry on this page
        Beep(sh);
        break;
    }
    choice = SelectMenu(sh, kPageProgramRead, kKeySetFunctions);
  }
}
