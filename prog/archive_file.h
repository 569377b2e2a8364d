// rptprog's GET and SAVE dialogs: an archive file chosen, its description
// shown or asked for, and the file read or written with any failure on the
// screen. Choosing the file, RENAME and DELETE are the shared file chooser's.
#ifndef PROG_ARCHIVE_FILE_H_
#define PROG_ARCHIVE_FILE_H_

#include <string_view>

#include "files/archive_record.h"
#include "shell/file_chooser.h"
#include "shell/shell.h"

// An archive file read or written with the screen cleared for the message
// of a failed step. Return failed.
bool ReadArchiveRecord(Shell& sh, ArchiveRecord& rec, std::string_view path);
bool WriteArchiveRecord(Shell& sh, const ArchiveRecord& rec, std::string_view path);

// The GET dialog: choose a file, read it, show its description and ask
// whether it is the right one, until a file is taken (false) or none is
// chosen or a read fails (true). Every file read replaces the record, and so
// the SystemDescription, at once, whatever the answer.
bool GetArchiveFile(Shell& sh, ArchiveRecord& rec, const DataDirectory& dir, ArchiveExtension ext);
// One input-file step of GET: choose a file and read it. Returns failed.
bool ChooseInputFile(Shell& sh, ArchiveRecord& rec, const DataDirectory& dir, ArchiveExtension ext);
// Shows the SystemDescription and asks whether it is correct; a new one is
// typed (upper case, 1 to 79 characters) until one is confirmed. A
// description of one blank goes straight to the entry.
void EnterSystemDescription(Shell& sh, ArchiveRecord& rec);
// Where SAVE writes: the technician names the file and confirms before an
// existing one is replaced. Returns failed.
bool SaveArchiveFile(Shell& sh, const ArchiveRecord& rec, const DataDirectory& dir, ArchiveExtension ext);

#endif  // PROG_ARCHIVE_FILE_H_
