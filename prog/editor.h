// The parameter editor: the Global, ModeWide, SuperMode and Secure Option
// pages, entered from the Change/Create/View menu. It edits the codeplug
// image in place; each page is stored into the image when it is left.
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
