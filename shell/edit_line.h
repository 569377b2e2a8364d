// The one-line entry field the archive dialogs type into (a system
// description, a file's base name). It upper-cases, filters by character
// class and limits the length as keys come, so what it returns is already
// fit for its use.
#ifndef SHELL_EDIT_LINE_H_
#define SHELL_EDIT_LINE_H_

#include <cstdint>
#include <string>

#include "shell/shell.h"

// The characters a field accepts, tested after upper-casing. Backspace and
// Enter are accepted in every class.
enum CharClass : int16_t {
  kClassLettersDigits = 1,  // A to Z and 0 to 9
  kClassPrintable = 7,      // codes 32 to 125; the tilde (126) is refused
};

// What Enter on an empty field does.
enum EmptyRule : int16_t {
  kEmptyOfferAgain = 0,  // the field is offered again
  kEmptyAccepted = 2,    // the empty text is returned
};

// Longest text a field holds.
constexpr int kMaxEditLength = 79;

// Whether the class takes the (already upper-cased) character.
bool CharInClass(CharClass cls, uint8_t ch);

// Reads a text into `text`, which always starts empty. Type-ahead is kept:
// keys pressed before the call begin the entry. Extended keys and characters
// outside the class beep and are ignored; a key past max_length (clamped to 1
// to 79) is ignored silently. There is no cursor movement and no cancel key.
//
// The field is black on light grey at (column, row), padded with blanks to
// max_length; afterwards light grey on black, with the cursor after the text.
// A column past 80 continues on the rows below, as the screen wraps text;
// whatever would land past the last cell is not drawn.
void EditLine(Shell& sh, std::string& text, EmptyRule rule, CharClass cls, int max_length,
              int column, int row);

#endif  // SHELL_EDIT_LINE_H_
