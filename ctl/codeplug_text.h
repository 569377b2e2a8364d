// The text form of an archive file: TOML that a technician can read, edit
// and keep in version control, and that turns back into the very bytes it
// came from.
//
// We write it in one fixed order: the description, [global] (block 0: the
// Global and Secure Option pages), [mode_wide], one [[mode]] per mode with
// its number and name, then [unused_blocks]. Choices are the pages' texts
// without padding, times are seconds as the page shows them, and every byte
// no page shows stays in a `hidden` table as hex by its offset, written only
// where it differs from what an absent byte is taken to be (HiddenDefault).
// Modes past the count are written when their record is not the default
// one, so nothing of an archive is lost on the way through.
//
// Reading takes any order and any layout TOML allows; a key left out takes
// the default codeplug's value, and a checksum left out is computed.
#ifndef CTL_CODEPLUG_TEXT_H_
#define CTL_CODEPLUG_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

#include "files/archive_record.h"

std::string CodeplugToText(const ArchiveBytes& a);

// One thing wrong with a text file: its line (0 when none applies), the key
// as the file names it, and what is wrong and what is allowed. When several
// files were read as one, file names the one the line is in.
struct TextProblem {
  int line = 0;
  std::string key;
  std::string message;
  std::string file = {};  // empty: the one file read
};

// Parses a text form. On success fills out and returns true; otherwise out
// is untouched and problems names everything found wrong, by line.
bool CodeplugFromText(std::string_view text, ArchiveBytes& out, std::vector<TextProblem>& problems);

// "FILE:LINE: KEY: MESSAGE"; the problem's own file, when it has one,
// stands in place of file.
std::string FormatTextProblem(std::string_view file, const TextProblem& p);

#endif  // CTL_CODEPLUG_TEXT_H_
