#include "shell/file_chooser.h"

#include <algorithm>
#include <vector>

#include "platform/dos_directory.h"
#include "platform/files.h"
#include "shell/edit_line.h"
#include "shell/io_check.h"
#include "shell/messages.h"

namespace {

constexpr std::string_view kListHeading = "Directory of first 45 data files on drive ";
constexpr std::string_view kNoFilesFound = "No files found at ";
constexpr size_t kMaxPrompt = 30;
constexpr int kPromptColumn = 5;
constexpr int kTemplateColumn = 33;

struct ChooserPrompt {
  std::string_view text;
  int row;
};

constexpr ChooserPrompt kRenameOld = {"Enter old file name...........", 6};
constexpr ChooserPrompt kRenameNew = {"Enter new file name...........", 8};
constexpr ChooserPrompt kDeleteName = {"Enter file to be deleted......", 6};
constexpr std::string_view kRenameTitle = "RENAME FILE";
constexpr std::string_view kDeleteTitle = "DELETE FILE";
constexpr std::string_view kDeleteQuestion = "Are you sure you want this file deleted?  (Y/N) ";
constexpr int kDeleteQuestionColumn = 16;
constexpr int kDeleteQuestionRow = 8;

// Record size for the open that proves a file usable; nothing is read.
constexpr size_t kProbeRecordSize = 1;

bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string Extension(ArchiveExtension ext) { return std::string(ext.begin(), ext.end()); }

std::string RightAligned(std::string_view text, size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out += text;
  return out;
}

// A rename or delete goes ahead only on a file it could also read and write,
// so a failure is told before anything changes; true when it failed. f stays
// bound to path.
bool ProveOpenable(Shell& sh, DosFile& f, std::string_view path) {
  Platform& p = *sh.platform;
  DosBind(p.files, p.host, f, path);
  if (CheckIo(sh, true)) return true;
  DosOpenExisting(p.files, f, kProbeRecordSize);
  if (CheckIo(sh, true)) return true;
  DosClose(p.files, f);
  return CheckIo(sh, true);
}

}  // namespace

bool IsArchiveFileName(std::string_view name, ArchiveExtension ext) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot < 1 || dot > static_cast<size_t>(kMaxArchiveName)) {
    return false;
  }
  std::string_view stem = name.substr(0, dot);
  return std::all_of(stem.begin(), stem.end(), IsNameChar) && name.substr(dot + 1) == Extension(ext);
}

std::string ComposeArchivePath(const DataDirectory& dir, std::string_view name, ArchiveExtension ext) {
  std::string path = dir.text + "\\" + std::string(name) + "." + Extension(ext);
  if (path.size() > kMaxArchivePath) return {};
  return path;
}

bool ListArchiveFiles(Shell& sh, std::string_view directory, ArchiveExtension ext) {
  Platform& p = *sh.platform;
  Screen& s = ScreenOf(sh);
  std::vector<DirEntry> entries;
  // A directory ending in a backslash gives DOS a pattern with two in a row,
  // which matches nothing.
  if (directory.empty() || directory.back() != '\\') {
    // Listed with the backslash that composed paths put behind the directory,
    // so that the listing shows exactly where names lead.
    DosListFiles(p.files, p.host, std::string(directory) + "\\", entries);
    TakeIoResult(p.files);  // a directory that cannot be searched lists nothing
  }
  std::erase_if(entries, [&](const DirEntry& e) { return !IsArchiveFileName(e.name, ext); });
  GotoXY(s, kListFirstColumn, kListHeadingRow);
  if (entries.empty()) return false;

  std::string heading = std::string(kListHeading) + std::string(directory) + ":";
  PutText(s, heading);  // whole, wrapping as the screen does, so the directory shows in full
  const size_t shown = std::min(entries.size(), static_cast<size_t>(kMaxListedFiles));
  for (size_t i = 0; i < shown; ++i) {
    const int n = static_cast<int>(i);
    GotoXY(s, kListFirstColumn + kListColumnWidth * (n % kListColumns), kListFirstRow + n / kListColumns);
    PutText(s, RightAligned(entries[i].name, kListNameWidth) + "  ");
  }
  return true;
}

ChosenFile ChooseArchiveFile(Shell& sh, const DataDirectory& dir, int row, bool list_first,
                             ArchiveExtension ext, std::string_view prompt, bool report_empty) {
  Screen& s = ScreenOf(sh);
  SetTextColor(s, kLightGray);
  if (list_first) {
    // A directory cut to 79 characters is not the one named: nothing of it is listed.
    const bool whole = static_cast<size_t>(dir.field_offset) <= dir.text.size() + 1;
    const bool found = whole && ListArchiveFiles(sh, dir.text, ext);
    if (!found && report_empty) {
      ShowAlert(sh, std::string(kNoFilesFound) + dir.text + "\\");
      return {{}, true};
    }
  }
  WriteAt(sh, prompt.substr(0, kMaxPrompt), kPromptColumn, row, true, false);
  std::string name_template = dir.text + "\\" + std::string(kMaxArchiveName, ' ') + "." + Extension(ext);
  // Written whole: a long directory wraps, and the extension still shows
  // behind the field wherever it lands.
  WriteAt(sh, "", kTemplateColumn, row, true, false);
  PutText(s, name_template);

  std::string name;
  EditLine(sh, name, kEmptyAccepted, kClassLettersDigits, kMaxArchiveName,
           kTemplateColumn + dir.field_offset, row);
  if (name.empty()) return {};
  std::string path = ComposeArchivePath(dir, name, ext);
  if (path.empty()) {
    // Cut to 79 characters the path would name another file.
    ClearScreen(s);
    ShowAlert(sh, kPathTooLongMessage);
    return {{}, true};
  }
  return {path, false};
}

bool RenameArchiveFile(Shell& sh, const DataDirectory& dir, ArchiveExtension ext) {
  ClearScreen(ScreenOf(sh));
  WriteAt(sh, kRenameTitle, 1, 1, false, false);
  ChosenFile from = ChooseArchiveFile(sh, dir, kRenameOld.row, true, ext, kRenameOld.text, true);
  if (from.path.empty()) return true;
  ChosenFile to = ChooseArchiveFile(sh, dir, kRenameNew.row, false, ext, kRenameNew.text, false);
  if (to.path.empty()) return true;
  return RenameFile(sh, from.path, to.path);
}

bool DeleteArchiveFile(Shell& sh, const DataDirectory& dir, ArchiveExtension ext) {
  Screen& s = ScreenOf(sh);
  ClearScreen(s);
  WriteAt(sh, kDeleteTitle, 1, 1, false, false);
  ChosenFile file = ChooseArchiveFile(sh, dir, kDeleteName.row, true, ext, kDeleteName.text, true);
  if (file.path.empty()) return true;
  WriteAt(sh, kDeleteQuestion, kDeleteQuestionColumn, kDeleteQuestionRow, true, false);
  NewLine(s);
  if (!AskYesNo(sh)) return true;
  return EraseFile(sh, file.path);
}

bool RenameFile(Shell& sh, std::string_view old_path, std::string_view new_path) {
  DosFile f;
  if (ProveOpenable(sh, f, old_path)) return true;
  DosRename(sh.platform->files, sh.platform->host, f, new_path);
  return CheckIo(sh, true);
}

bool EraseFile(Shell& sh, std::string_view path) {
  DosFile f;
  if (ProveOpenable(sh, f, path)) return true;
  DosErase(sh.platform->files, f);
  return CheckIo(sh, true);
}
