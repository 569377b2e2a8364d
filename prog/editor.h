// The parameter editor behind the Change/Create/View menu. It edits the
// working image in place, page by page, so that leaving a page is all it
// takes to keep what was typed.
#ifndef PROG_EDITOR_H_
#define PROG_EDITOR_H_

#include <cstdint>

#include "codeplug/codeplug_image.h"
#include "codeplug/editor_state.h"
#include "shell/shell.h"

// page: the choice made on the Change/Create/View menu minus one (0 help,
// 1 Global, 2 ModeWide, 3 SuperMode, 9 return). Returns when F10 is chosen on
// that menu. Leaving the Global or the SuperMode page also resets the records
// beyond the mode count to their defaults.
void EditParameters(Shell& sh, CodeplugImage& im, EditorState& ed, int16_t page);

#endif  // PROG_EDITOR_H_
