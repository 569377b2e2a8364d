// A codeplug written as what it holds beyond base files: the text form of
// only the keys whose values differ from what the base files make, so that
// the base files with this one laid over them (codeplug_overlay.h) give the
// very same archive, byte for byte.
//
// Lines are the codeplug's own text form's (CodeplugToText), comments and
// all, taken key by key: a field where its value differs from the base's
// (or from the default where the base leaves it out), a table's hidden
// where the bytes it gives differ ("hidden = {}" where the base gives some
// and the codeplug none), a mode the codeplug holds as the default record
// where the base gives one, reset key by key.
#ifndef CTL_CODEPLUG_AGAINST_H_
#define CTL_CODEPLUG_AGAINST_H_

#include <span>
#include <string>
#include <vector>

#include "ctl/codeplug_overlay.h"
#include "ctl/codeplug_text.h"
#include "files/archive_record.h"

// Writes into out what a holds beyond the base files. False, out untouched,
// when the base files are refused; problems then names them as
// CodeplugFromTexts does.
bool CodeplugToTextAgainst(const ArchiveBytes& a, std::span<const TextFile> base, std::string& out,
                           std::vector<TextProblem>& problems);

#endif  // CTL_CODEPLUG_AGAINST_H_
