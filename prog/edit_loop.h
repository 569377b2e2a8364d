// The key loop of a parameter page. One table says what each key does on
// each page, so a key that a page does not take is refused in one place.
#ifndef PROG_EDIT_LOOP_H_
#define PROG_EDIT_LOOP_H_

#include <cstdint>

#include "prog/editor_context.h"

enum class EditAction : uint8_t {
  kInvalid,
  kUp,             // value + 1
  kDown,           // value - 1
  kNextField,      // Tab, Enter
  kPreviousField,  // Shift+Tab
  kText,           // to the text-entry field
  kHelp,
  kHelpAndModes,   // help, then the mode brought back into range
  kSecureOption,   // Global page: to the Secure Option page
  kDeleteMode,
  kPreviousMode,
  kNextMode,
  kLeavePage,
  kPadNameAndLeave,
  kBackToGlobal,   // Secure Option page: back to the Global page
};

// What a key does on a page: key is the character, or with `extended` the
// scan code of a two-byte key.
EditAction ActionOfKey(uint8_t key, bool extended, EditorPage page);

// One key of the loop: hides the screen cursor, then does what the key does
// on the current page. True when the key leaves the page.
bool EditKey(Editor& e, uint8_t key, bool extended);

// Starts on field 0 and runs until the page is left with F10 (the Secure
// Option page returns to the Global page instead). Leaves the page in the
// state and the changes not yet stored: the caller stores them.
void RunEditLoop(Editor& e);

#endif  // PROG_EDIT_LOOP_H_
