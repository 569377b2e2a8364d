/*
 * Hides the cursor, or shows it in a shape picked by bits 4 and 5 of the equipment word.
 */
#include "shell/cursor.h"

void SetCursor(Shell& sh, int mode) {
  Screen& s = ScreenOf(sh);
  if (mode == 0) {
    SetCursorShape(s, 0x20, 0);
  } else if ((sh.platform->equipment_word & 0x30) == 0x30) {
    SetCursorShape(s, 11, 12);  // monochrome adapter
  } else {
    SetCursorShape(s, 6, 7);
  }
}
