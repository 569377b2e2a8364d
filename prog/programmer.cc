#include "prog/programmer.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bus/bus_driver.h"
#include "platform/startup_checks.h"
#include "files/history.h"
#include "files/history_index.h"
#include "prog/archive_file.h"
#include "prog/codeplug_checks.h"
#include "prog/editor.h"
#include "prog/page_values.h"
#include "prog/programmer_tables.h"
#include "prog/transfer_screen.h"
#include "shell/bus_screen.h"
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
constexpr std::string_view kProgrammed = "Codeplug programmed";
constexpr std::string_view kNotVerified = "Codeplug programmed; reading it back did not complete";
constexpr std::string_view kNoBackupWithoutHistory =
    "HISTORY is off, so no copy can be kept: nothing programmed";
constexpr std::string_view kBeforeReadFailed = "Before-read not complete: nothing was programmed";
constexpr std::string_view kNoCopyNothingProgrammed =
    "No copy of the repeater's codeplug: nothing was programmed";
constexpr std::string_view kProgramFailed =
    "Programming did not complete; the codeplug it held is kept";

void Clear(Programmer& pg) { ClearScreen(ScreenOf(pg.shell)); }

// The menu page drawn next clears row 25, so what a transfer has to say there
// waits for a key, as the start-up notices do.
void Tell(Programmer& pg, const std::vector<std::string>& texts) {
  ShowNoticesUntilKey(pg.shell, texts);
}
void Tell(Programmer& pg, std::string_view text) {
  Tell(pg, std::vector<std::string>{std::string(text)});
}

constexpr size_t kRoomWithKeyHint = kMaxScreenText - kNoticeKeyHint.size();

// A history path as the technician finds it: from the folder rptprog runs
// in when the history lies inside it.
std::string Shown(const Programmer& pg, const std::string& path) {
  std::string here = pg.shell.platform->files.current_directory;
  if (here.empty() || path.size() <= here.size()) return path;
  if (here.back() != '/') here += '/';
  return path.compare(0, here.size(), here) == 0 ? path.substr(here.size()) : path;
}

std::string VersionText(const ControllerVersion& v) {
  if (v.major == 0 && v.minor == 0) return {};
  return std::to_string(v.major) + "." + std::to_string(v.minor);
}

// Keeps im in the history folder with the description in memory, with its
// index line. Its path when it was kept; otherwise empty, and what went
// wrong is added to notices.
std::string KeepHistory(Programmer& pg, HistoryKind kind, const CodeplugImage& im,
                        std::string_view verb, std::string_view result,
                        std::vector<std::string>& notices) {
  Platform& p = *pg.shell.platform;
  ArchiveRecord rec = pg.archive;
  rec.image = im;
  const int port = (pg.bus.port & kPortWordCom2) != 0 ? 1 : 0;
  HistoryEntry entry = EntryForLine(p, port, "rptprog", verb);
  entry.version = VersionText(pg.shell.controller_version);
  entry.result = std::string(result);
  HistoryResult r =
      KeepHistoryRecord(p.files, p.host, p.clock->LocalDateTime(), kind, rec, entry);
  if (r.status == HistoryStatus::kFailed)
    notices.push_back(HistoryNotice(r, IoResultMessage(r.io_code), kRoomWithKeyHint));
  if (r.index_io_code != kIoOk)
    notices.push_back(HistoryIndexNotice(r, IoResultMessage(r.index_io_code), kRoomWithKeyHint));
  return r.status == HistoryStatus::kKept ? r.path : std::string();
}

// With BACKUP = on, what the repeater holds goes to the history before a
// codeplug it was not read into goes over it. False when it could not be
// kept, after saying so: then nothing is to be programmed.
bool KeepBeforeCopy(Programmer& pg) {
  Shell& sh = pg.shell;
  Platform& p = *sh.platform;
  if (HistoryFolderOf(p.host, p.files).empty()) {
    Tell(pg, kNoBackupWithoutHistory);
    return false;
  }
  DrawScreenTitle(sh, kScreenReading);
  // Blocks past the repeater's count are the default codeplug's, not a
  // part of what is about to be programmed.
  CodeplugImage before;
  InitCodeplugBlocks(before, 0, kLastBlock, 0, kBlockSize - 1);
  if (!ReadBeforeProgramming(sh, pg.bus, before)) {
    // The key that acknowledged the failure acknowledges this too otherwise.
    FlushKeyboard(sh);
    Tell(pg, kBeforeReadFailed);
    return false;
  }
  std::vector<std::string> notices;
  pg.repeater_copy = KeepHistory(pg, HistoryKind::kBefore, before, "program",
                                 history_result::kBefore, notices);
  if (pg.repeater_copy.empty()) {
    notices.emplace_back(kNoCopyNothingProgrammed);
    Tell(pg, notices);
    return false;
  }
  if (!notices.empty()) Tell(pg, notices);
  Clear(pg);
  return true;
}

// "Codeplug programmed; old codeplug in history/...-before.UDT": short
// enough that the name of the copy fits whole beside it.
std::string ProgrammedNotice(const Programmer& pg, bool verified, const std::string& copy) {
  if (copy.empty()) return std::string(verified ? kVerified : kProgrammed);
  return FitNotice(std::string(verified ? "Programmed and verified" : kProgrammed) +
                       "; old codeplug in " + Shown(pg, copy),
                   kMaxScreenText);
}

void ProgramImage(Programmer& pg) {
  Shell& sh = pg.shell;
  Clear(pg);
  const bool backup = sh.platform->host.backup;
  if (backup && pg.repeater_copy.empty() && !KeepBeforeCopy(pg)) return;
  const std::string held = backup ? pg.repeater_copy : std::string();
  DrawScreenTitle(sh, kScreenProgramming);
  if (!ProgramCodeplug(sh, pg.bus, pg.image)) {
    // What the repeater holds now is a part of each; the copy still holds
    // what it held, and stays the one to put back.
    if (held.empty()) return;
    FlushKeyboard(sh);
    Tell(pg, std::vector<std::string>{
                 std::string(kProgramFailed),
                 FitNotice("rptctl restore " + Shown(pg, held) + " puts it back", kRoomWithKeyHint)});
    return;
  }
  std::string_view result = history_result::kProgrammed;
  bool known = true;  // the repeater holds what was programmed, as far as we know
  std::vector<std::string> notices;
  VerifyOutcome v;
  if (sh.platform->host.verify) {
    DrawScreenTitle(sh, kScreenProgramming);
    v = ReadBackProgrammed(sh, pg.bus, pg.image);
    if (!v.complete) {
      notices.emplace_back(kNotVerified);
      known = false;
    } else if (v.first_difference >= 0) {
      result = history_result::kDiffers;
      known = false;
    } else {
      result = history_result::kVerified;
    }
  }
  // Kept before the alert of a read-back that differs waits for its key:
  // what was sent is on record whatever happens next.
  std::string kept =
      KeepHistory(pg, HistoryKind::kProgrammed, pg.image, "program", result, notices);
  pg.repeater_copy = known ? kept : std::string();
  if (sh.platform->host.verify) ShowReadBackOutcome(sh, v);
  if (!notices.empty()) Tell(pg, notices);
  // Nothing to acknowledge: it stands on the page drawn next, as the ports'
  // notices of a transfer that went through do.
  if (result == history_result::kVerified || (backup && known))
    sh.notice_for_next_screen =
        ProgrammedNotice(pg, result == history_result::kVerified, held);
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
  std::vector<std::string> notices;
  pg.repeater_copy =
      KeepHistory(pg, HistoryKind::kRead, pg.image, "read", history_result::kRead, notices);
  if (!notices.empty()) Tell(pg, notices);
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
  InitCodeplugBlocks(pg.image, 0, kLastBlock, 0, kBlockSize - 1);
  ForgetResetRecords(pg.editor);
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
  ShellBusReport calibration(sh);
  BusRequest(*sh.platform, pg.bus.result, pg.bus.data, kBusLineAddress, 0, kBusCmdCalibrate,
             pg.bus.port, &calibration);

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
          pg.repeater_copy.clear();  // this codeplug never came from the repeater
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
