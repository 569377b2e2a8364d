/*
 * Shows the page-change menu until its result less one is 9.
 */
#include "codeplug/editor.h"

#include "shell/menu.h"
#include "shell/programmer_tables.h"

void EditParameters(Shell& sh, CodeplugImage&, EditorState&, int16_t page) {
  while (page != 9) page = static_cast<int16_t>(SelectMenu(sh, kPageChange, kKeySetMenu) - 1);
}
