// What a text form must be before it is handed to the TOML parser: not
// empty (a file of blanks and comments is no codeplug, and must not become
// the default one), and no key deeper than the form goes. The form needs
// three levels at most (global.hidden.16); a dotted key or table header of
// hundreds of thousands of parts is no codeplug either, and would take the
// parser's tables past the stack.
#ifndef CTL_CODEPLUG_TEXT_SHAPE_H_
#define CTL_CODEPLUG_TEXT_SHAPE_H_

#include <string_view>
#include <vector>

#include "ctl/codeplug_text.h"

// The most parts a dotted key or table header may have.
constexpr int kMaxTextKeyDepth = 3;

// False, with the problem named (a key too deep with its line), when the
// text cannot be a text form whatever the parser would say. Strings and
// comments are read as TOML reads them, so that dots in them are no keys.
bool CheckTextFormShape(std::string_view text, std::vector<TextProblem>& problems);

// False, with the problem named, when the text holds no key at all. For a
// codeplug's text, or the base of several laid over each other; a file laid
// over a base may well hold nothing (no difference).
bool CheckTextFormHasKeys(std::string_view text, std::vector<TextProblem>& problems);

#endif  // CTL_CODEPLUG_TEXT_SHAPE_H_
