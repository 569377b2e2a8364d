// Programming a codeplug file into the repeater, as program and restore do
// it: read what the repeater holds, show what will change, ask, keep a copy
// of what it held, program, read back. Every way it can fail after the
// repeater was touched says how to put the old codeplug back.
#ifndef CTL_CTL_PROGRAM_H_
#define CTL_CTL_PROGRAM_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/codeplug_diff.h"
#include "ctl/ctl.h"
#include "files/archive_record.h"

// At most this many changes are printed before the question.
constexpr size_t kMaxPreviewLines = 20;

// The changes as printed: the first kMaxPreviewLines lines, then "and N
// more".
std::vector<std::string> PreviewLines(const std::vector<DiffLine>& changes);

// The command that programs file (as the user would name it) back into the
// same repeater: "rptctl restore FILE", with the -C, --remote (and how it
// is reached), --port and --device of this run, each word quoted for the
// shell where it needs to be. Without a file, restore takes the newest
// before-copy of the repeater's history.
std::string RestoreCommand(const CtlOptions& opt, std::string_view file);

// A history path as the user would name it from the run's folder: relative
// to it when the history lies inside.
std::string ShownHistoryPath(const std::string& path, const std::string& folder);

// Asks on the terminal (in a unit of the fleet form, the fleet: it asks
// once for every unit); true for "y" or "yes". interrupted tells a Ctrl+C
// at the question from an answer.
bool Confirmed(Ctl& ctl, const std::string& question, bool& interrupted);

// What program checks before it touches the line: the files make a
// codeplug the image holds, somebody can be asked (or --yes), the history
// can keep the copy. -1 when it may go on, with the codeplug in file;
// otherwise the exit status, after saying why.
int CheckProgramInput(Ctl& ctl, std::span<const std::string> names, std::string_view verb,
                      ArchiveBytes& file);

// program and restore: programs the codeplug the files make (one, or a base
// and the files laid over it); verb names the run in the history
// ("program", "restore") and in the question.
int ProgramCodeplugFiles(Ctl& ctl, std::span<const std::string> names, std::string_view verb);

#endif  // CTL_CTL_PROGRAM_H_
