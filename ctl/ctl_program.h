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

// program and restore: programs the codeplug the files make (one, or a base
// and the files laid over it); verb names the run in the history
// ("program", "restore") and in the question.
int ProgramCodeplugFiles(Ctl& ctl, std::span<const std::string> names, std::string_view verb);

#endif  // CTL_CTL_PROGRAM_H_
