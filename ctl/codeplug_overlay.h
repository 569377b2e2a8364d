// Several text forms read as one codeplug: a base file that a shop keeps
// for a whole deployment, and after it files that hold only what differs
// for a site or a unit. Each later file is laid over the ones before it,
// table by table:
//
// - a key of a later file takes the place of the same key before it; keys
//   it does not name stay as the earlier files give them;
// - a [[mode]] table goes to the mode of its number: its keys take the
//   place of that mode's, and a mode no earlier file has is added;
// - a hidden table is one value: a later one takes the place of the earlier
//   one whole ("hidden = {}" leaves none), and of every earlier key that
//   gives one of its bytes (in [[mode]] number 1 that includes [mode_wide]'s;
//   at the top, the description, whose bytes it counts from).
//
// The result is then read as one file would be, so every check of the text
// form applies to what the files make together, and a key that the form
// does not know is named with its file and line whichever file holds it.
#ifndef CTL_CODEPLUG_OVERLAY_H_
#define CTL_CODEPLUG_OVERLAY_H_

#include <span>
#include <string>
#include <vector>

#include "ctl/codeplug_text.h"
#include "files/archive_record.h"

// Reads the files as one codeplug, in order. On success fills out and
// returns true; otherwise out is untouched and problems names everything
// found wrong, each with its file (TextProblem::file) and line, the files in
// the order given.
bool CodeplugFromTexts(std::span<const TextFile> files, ArchiveBytes& out,
                       std::vector<TextProblem>& problems);

#endif  // CTL_CODEPLUG_OVERLAY_H_
