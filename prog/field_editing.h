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

// Steps the current field's value by direction, wrapping round. A text-entry
// field has no steps, and its message says what it takes instead.
void ChangeFieldValue(Editor& e, int direction);

// A key the loop hands on for `field` of `page` (current after any move);
// with `extended`, key is a scan code. Tab, Enter and Shift+Tab mean the
// cursor has just arrived, so a text-entry field gets its text ready for
// typing; fields without text take no other key.
void TextFieldKey(Editor& e, uint8_t key, EditorPage page, int field, bool extended);

// Keeps the mode count within what the image has room for, telling the
// technician when a typed count had to be taken back.
void CheckModeCount(Editor& e);

#endif  // PROG_FIELD_EDITING_H_
