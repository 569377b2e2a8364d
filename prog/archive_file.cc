/*
 * Runs the dialogs that load an archive file into a record, edit its description and save it.
 * Loading and storing yield an I/O code, which ShowIoResult puts on the screen and turns into the
 * failed flag the callers return. A save also carries the identity of the file the user agreed to
 * overwrite, so that a different file under the same name brings the question again.
 */
#include "prog/archive_file.h"

#include <string>

#include "platform/dos_safe_write.h"
#include "shell/edit_line.h"
#include "shell/host_notices.h"
#include "shell/io_check.h"
#include "shell/messages.h"

namespace {

// Exactly 30 characters, so the chooser shows it whole; the output prompt has 31 and loses its
// last dot.
constexpr std::string_view kInputPrompt = "Enter input file name.........";
// Longer than the chooser shows: it keeps the first 30 characters.
constexpr std::string_view kOutputPrompt = "Enter output file name.........";
constexpr int kChooserRow = 8;

constexpr std::string_view kFileDescriptionLabel = "File Description :";
constexpr std::string_view kCorrectFileQuestion = "Is this the correct file?  (Y/N)";
constexpr int kFileInfoColumn = 5;
constexpr int kFileDescriptionLabelRow = 9;
constexpr int kFileDescriptionRow = 10;
constexpr int kCorrectFileRow = 23;

constexpr std::string_view kCurrentDescriptionLabel = "Current system description :";
constexpr std::string_view kDescriptionCorrectQuestion = "Is this description correct?  (Y/N) ";
constexpr std::string_view kEnterDescription =
    "Enter a system description (Customer name, Date , Order #, etc...)";
constexpr int kCurrentDescriptionRow = 5;
constexpr int kDescriptionQuestionRow = 10;
constexpr int kDescriptionEntryRow = 11;
// A description of one blank stands for none: the entry follows at once.
constexpr std::string_view kNoDescription = " ";

constexpr std::string_view kNotStored = "Data File not stored.";
constexpr std::string_view kOverwriteQuestion = "File already exist do you wish to write over it? (Y/N)";
constexpr int kOverwriteColumn = 10;
constexpr int kOverwriteRow = 15;

}  // namespace

bool ReadArchiveRecord(Shell& sh, ArchiveRecord& rec, std::string_view path) {
  return ShowIoResult(sh, LoadArchiveRecord(*sh.platform, rec, path), true);
}

bool WriteArchiveRecord(Shell& sh, const ArchiveRecord& rec, std::string_view path) {
  return ShowIoResult(sh, StoreArchiveRecord(*sh.platform, rec, path), true);
}

bool ChooseInputFile(Shell& sh, ArchiveRecord& rec, const DataDirectory& dir, ArchiveExtension ext) {
  ChosenFile file = ChooseArchiveFile(sh, dir, kChooserRow, true, ext, kInputPrompt, true);
  // No choice counts as failed, and the record stays as it was. The return value does not tell
  // this from a read that failed.
  if (file.path.empty()) return true;
  return ReadArchiveRecord(sh, rec, file.path);
}

bool GetArchiveFile(Shell& sh, ArchiveRecord& rec, const DataDirectory& dir, ArchiveExtension ext) {
  for (;;) {
    if (ChooseInputFile(sh, rec, dir, ext)) return true;
    WriteAt(sh, kFileDescriptionLabel, kFileInfoColumn, kFileDescriptionLabelRow, true, false);
    WriteAt(sh, rec.description, kFileInfoColumn, kFileDescriptionRow, false, true);
    WriteAt(sh, kCorrectFileQuestion, kFileInfoColumn, kCorrectFileRow, true, false);
    if (AskYesNo(sh)) return false;
  }
}

// A yes is the only way out, so a newly typed description comes round to be shown and confirmed as
// well.
void EnterSystemDescription(Shell& sh, ArchiveRecord& rec) {
  Screen& s = ScreenOf(sh);
  for (;;) {
    ClearScreen(s);
    SetTextColor(s, kWhite);
    // Only a description of exactly one blank skips the question; an empty string is still shown
    // and asked about.
    if (rec.description != kNoDescription) {
      WriteAt(sh, kCurrentDescriptionLabel, 1, kCurrentDescriptionRow, true, false);
      NewLine(s);
      WriteAt(sh, rec.description, 1, kCurrentDescriptionRow + 1, false, true);
      WriteAt(sh, kDescriptionCorrectQuestion, 1, kDescriptionQuestionRow, true, false);
      NewLine(s);
      if (AskYesNo(sh)) return;
      // The entry prompt goes on the row of the question just answered, so that row is cleared
      // first.
      GotoXY(s, 1, kDescriptionQuestionRow);
      ClearToEndOfLine(s);
    }
    WriteAt(sh, kEnterDescription, 1, kDescriptionQuestionRow, true, false);
    // Starts empty on each pass: the old description is not offered for editing.
    std::string text;
    EditLine(sh, text, kEmptyOfferAgain, kClassPrintable, kMaxEditLength, 1, kDescriptionEntryRow);
    SetSystemDescription(rec, text);
  }
}

namespace {

// The overwrite question about the file that stands at path now, which a
// yes lets the save replace, and no other.
bool AgreedToOverwrite(Shell& sh, std::string_view path, FileIdentity& agreed) {
  Platform& p = *sh.platform;
  // The identity is taken before the question is drawn. A file swapped in while the user is still
  // deciding then differs from the one agreed to.
  agreed = DosFileIdentity(p.files, p.host, path);
  ClearScreen(ScreenOf(sh));
  WriteAt(sh, kOverwriteQuestion, kOverwriteColumn, kOverwriteRow, false, false);
  return AskYesNo(sh);
}

}  // namespace

bool SaveArchiveFile(Shell& sh, const ArchiveRecord& rec, const DataDirectory& dir, ArchiveExtension ext) {
  Screen& s = ScreenOf(sh);
  ClearScreen(s);
  ChosenFile file = ChooseArchiveFile(sh, dir, kChooserRow, true, ext, kOutputPrompt, false);
  if (file.path.empty()) {
    // Shown only when the chooser has not already told the user why there is no path.
    if (!file.reported) ShowAlert(sh, kNotStored);
    return true;
  }
  // Another program may save the same name meanwhile: a file that was not
  // there at the look, or is not the one asked about, brings the question
  // (again) rather than being replaced unasked.
  FileIdentity agreed;
  // True once the overwrite question has been put; until then agreed holds nothing and the save
  // gets a null pointer instead.
  bool asked = FileExists(sh, file.path);
  if (asked && !AgreedToOverwrite(sh, file.path, agreed)) return true;
  for (;;) {
    Platform& p = *sh.platform;
    int16_t code = SaveArchiveRecord(p, rec, file.path, asked ? &agreed : nullptr);
    // This code alone leads to another round; success and other failures end the loop. Say the
    // name was free at the look and another program then takes it: the first save passes null and
    // gets this code, the question follows, and after a yes the second save passes the identity
    // just agreed to.
    if (code != kIoFileExists) {
      const bool failed = ShowIoResult(sh, code, true);
      // The alert says no more than "File access denied".
      if (failed && !p.files.refusal.empty()) ShowNoticesUntilKey(sh, {p.files.refusal});
      return failed;
    }
    asked = true;
    // A no gives up the save and returns true, as it does before the first attempt.
    if (!AgreedToOverwrite(sh, file.path, agreed)) return true;
  }
}
