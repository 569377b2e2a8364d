// The text form of an archive file: TOML that a technician can read, edit
// and keep in version control, and that turns back into the very bytes it
// came from.
//
// We write it in one fixed order: the description, [global] (block 0: the
// Global and Secure Option pages), [mode_wide], one [[mode]] for each of
// the modes_enabled modes with its number and name, then [unused_blocks].
// Choices are the pages' texts without padding, times are seconds as the
// page shows them, and every byte no page shows stays in a `hidden` table
// as hex by its offset, written only where it differs from what an absent
// byte is taken to be (HiddenDefault). Records past the modes go to
// [unused_blocks] as hex when they are not the default codeplug's, so
// nothing of an archive is lost on the way through.
//
// Reading takes any order and any layout TOML allows; a key left out takes
// the default codeplug's value, and a checksum left out is computed. The
// modes are never guessed: the [[mode]] tables must be modes 1 to
// modes_enabled, each once (a file that gives neither keeps the default
// codeplug's one mode), or the file is refused, naming both.
#ifndef CTL_CODEPLUG_TEXT_H_
#define CTL_CODEPLUG_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/archive_record.h"

// Where the records past the mode count go: in [unused_blocks] as hex, so
// that the [[mode]] tables are exactly the modes enabled (what a file for a
// person holds), or as [[mode]] tables of their own, so that a codeplug can
// be written as what it holds beyond base files mode by mode
// (codeplug_against.h).
enum class RecordsPastCount : uint8_t { kAsUnusedBlocks, kAsModes };

std::string CodeplugToText(const ArchiveBytes& a,
                           RecordsPastCount past = RecordsPastCount::kAsUnusedBlocks);

// How many [[mode]] tables the text form of a has: its count, at least 1
// (record 1 carries the mode-wide bytes) and at most 128.
int TextModeCount(const ArchiveBytes& a);

// One thing wrong with a text file: its line (0 when none applies), the key
// as the file names it, and what is wrong and what is allowed. When several
// files were read as one, file names the one the line is in.
struct TextProblem {
  int line = 0;
  std::string key;
  std::string message;
  std::string file = {};  // empty: the one file read
};

// A text form and the name its problems are given under.
struct TextFile {
  std::string name;
  std::string text;
};

// Parses a text form. On success fills out and returns true; otherwise out
// is untouched and problems names everything found wrong, by line. A file
// read alone as a whole codeplug must have modes 1 to modes_enabled as its
// [[mode]] tables; several read as one (codeplug_overlay.h) need not, as a
// base may leave modes to the default and a file laid over it may lower the
// count and keep the records past it.
bool CodeplugFromText(std::string_view text, ArchiveBytes& out, std::vector<TextProblem>& problems);

// "FILE:LINE: KEY: MESSAGE"; the problem's own file, when it has one,
// stands in place of file.
std::string FormatTextProblem(std::string_view file, const TextProblem& p);

#endif  // CTL_CODEPLUG_TEXT_H_
