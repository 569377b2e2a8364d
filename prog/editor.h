// The parameter editor behind the Change/Create/View menu. It edits the
// working image in place, page by page, so that leaving a page is all it
// takes to keep what was typed.
#ifndef PROG_EDITOR_H_
#define PROG_EDITOR_H_

#include <cstdint>

#include "codeplug/codeplug_image.h"
#include "prog/editor_state.h"
#include "shell/shell.h"

// The choice (minus one) that opens a page from the Change/Create/View menu:
// its entries after help are the pages in their own order.
constexpr int16_t ChangeMenuChoice(EditorPage page) { return static_cast<int16_t>(page); }

// Runs the Change/Create/View menu from the choice already made on it, minus
// one (0 help, 1 to 3 a page, 9 return), until F10 there. Leaving a page that
// can change the mode count also resets the records beyond it, so no stale
// mode is ever kept.
void EditParameters(Shell& sh, CodeplugImage& im, EditorState& ed, int16_t choice);

#endif  // PROG_EDITOR_H_
