// Changing the value of the current field, whether stepped with Up and Down
// or typed. Changes go into the editor's state only; the image takes them
// when the page is stored, so leaving with F10 is the one way in.
#ifndef PROG_FIELD_EDITING_H_
#define PROG_FIELD_EDITING_H_

#include <cstdint>

#include "prog/editor_context.h"

// The characters a mode name accepts: blank, "#", "(" to "_" (digits,
// upper-case letters and punctuation) and a to z, which become upper case.
bool IsNameCharacter(uint8_t c);

// Up (+1) or Down (-1) on the current field, with wrap-around; a text-entry
// field refuses it with its own message.
void ChangeFieldValue(Editor& e, int direction);

// A key passed on by the loop for `field` of `page`, the field that is
// current after any move: key is the character, or with `extended` the scan
// code. Tab, Enter and Shift+Tab are the arrival on the field: a text-entry
// field then prepares its text and puts its text cursor at the start. On a
// field that is not a text-entry field every other key is refused.
void TextFieldKey(Editor& e, uint8_t key, EditorPage page, int field, bool extended);

// Keeps the mode count within 1 to 128: any other value becomes 001, with
// "Maximum # of Modes Out of Range".
void CheckModeCount(Editor& e);

#endif  // PROG_FIELD_EDITING_H_
