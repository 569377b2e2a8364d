// The text cursor's two shapes, as the programs use it: hidden, or shown as
// the initial video mode draws it.
#ifndef SHELL_CURSOR_H_
#define SHELL_CURSOR_H_

#include "shell/shell.h"

// 0 hides the cursor; 1 shows it in the shape of the initial video mode.
void SetCursor(Shell& sh, int mode);

#endif  // SHELL_CURSOR_H_
