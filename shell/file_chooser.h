// Choosing an archive file: an optional listing of the data directory, then
// a bare name typed between the fixed directory and extension. Only names of
// one to eight letters and digits are listed or accepted, so nothing else in
// the directory can ever be touched. Also RENAME and DELETE, which manage
// archive files without reading them.
#ifndef SHELL_FILE_CHOOSER_H_
#define SHELL_FILE_CHOOSER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/shell.h"

// The directory of the archive files as the installation file names it ("C:",
// "C:\DATA", or a host path), cut to 79 characters, and the length of the
// whole field plus one, which places the name entry behind it.
struct DataDirectory {
  std::string text;
  int16_t field_offset = 1;
};

// The three letters of an archive file's extension.
using ArchiveExtension = std::array<char, 3>;
constexpr ArchiveExtension kArchiveExtension = {'U', 'D', 'T'};

// A composed archive path holds at most this many characters.
constexpr size_t kMaxArchivePath = 79;
constexpr int kMaxArchiveName = 8;
// Listing layout: at most 45 names, 5 a row from column 5, rows 14 to 22,
// each right-aligned in 13 columns and followed by 2 blanks.
constexpr int kMaxListedFiles = 45;
constexpr int kListColumns = 5;
constexpr int kListFirstColumn = 5;
constexpr int kListColumnWidth = 15;
constexpr int kListNameWidth = 13;
constexpr int kListFirstRow = 14;
constexpr int kListHeadingRow = 12;

// Shown instead of touching a file of another name when the directory leaves
// too little of the 79 characters for the name and extension.
constexpr std::string_view kPathTooLongMessage = "Path too long for this file name";

// What ChooseArchiveFile gives back: a composed path, or none. reported says
// that a message on the screen already tells why there is none.
struct ChosenFile {
  std::string path;
  bool reported = false;
};

// Whether a directory entry is an archive file: 1 to 8 of A-Z and 0-9, a
// dot and the extension, all in upper case.
bool IsArchiveFileName(std::string_view name, ArchiveExtension ext);

// DataDirectory + "\" + name + "." + ext; empty when that would be longer
// than 79 characters.
std::string ComposeArchivePath(const DataDirectory& dir, std::string_view name, ArchiveExtension ext);

// Lists the archive files of directory, sorted by name, from column 5 of row
// 14 under the heading on row 12. A directory that ends in a backslash, or
// cannot be searched, or holds none, lists nothing and gives false.
bool ListArchiveFiles(Shell& sh, std::string_view directory, ArchiveExtension ext);

// Optionally lists the files first (with report_empty, an empty listing shows
// "No files found at " and the directory and ends the dialog), shows the
// prompt (its first 30 characters) at column 5 of row, the directory
// template at column 33, and reads a name into the template's blanks. No name
// typed: no file.
ChosenFile ChooseArchiveFile(Shell& sh, const DataDirectory& dir, int row, bool list_first,
                             ArchiveExtension ext, std::string_view prompt, bool report_empty);

// The RENAME and DELETE dialogs of the Get/Save menu. Return failed.
bool RenameArchiveFile(Shell& sh, const DataDirectory& dir, ArchiveExtension ext);
bool DeleteArchiveFile(Shell& sh, const DataDirectory& dir, ArchiveExtension ext);

// Prove the file can be opened for reading and writing, then rename it (never
// over an existing name: "File access denied") or erase it. Each step is
// checked by CheckIo with the screen cleared. Return failed.
bool RenameFile(Shell& sh, std::string_view old_path, std::string_view new_path);
bool EraseFile(Shell& sh, std::string_view path);

#endif  // SHELL_FILE_CHOOSER_H_
