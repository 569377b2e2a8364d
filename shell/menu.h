// Menu pages: a numbered screen's frame and header (page p has the title of
// screen p), the function-key bar, the
// page's ten menu lines from the program's MenuPage table, and the choice of
// an entry by function key.
#ifndef SHELL_MENU_H_
#define SHELL_MENU_H_

#include <cstdint>
#include <string>

#include "shell/shell.h"

// Menu choices: F1 to F5 give 1 to 5, F10 gives 10.
enum MenuChoice : int16_t {
  kChoiceF1 = 1, kChoiceF2 = 2, kChoiceF3 = 3, kChoiceF4 = 4, kChoiceF5 = 5,
  kChoiceF10 = 10,
};

// "Controller Ver# ..." for a known version, or empty when none is known.
std::string ControllerVersionText(ControllerVersion v);

void DrawMenuPage(Shell& sh, MenuPageNumber page);
// Draws the page once and waits for a key that picks an entry. Any other key
// of the set is answered with "Invalid Key Pressed"; the page is not redrawn
// for it.
int16_t SelectMenu(Shell& sh, MenuPageNumber page, KeySetNumber key_set);

#endif  // SHELL_MENU_H_
