// Drawing a parameter page: its frame and key bar, its labelled rows and the
// highlight that shows the current field. The cursor shows only where the
// technician can type.
#ifndef PROG_EDITOR_DISPLAY_H_
#define PROG_EDITOR_DISPLAY_H_

#include <string_view>

#include "prog/editor_context.h"

// The input-error line: 36 characters at column 44 of line 5.
constexpr int kInputErrorWidth = 36;

// The header of screen page + 4, the page's key bar on lines 22 to 24 and,
// on the SuperMode page, "001" as its mode number. Leaves white on black.
void DrawEditorFrame(Editor& e, EditorPage page);
// Draws every row of the current page, reloading the values from the image
// row by row, with the current field row highlighted; on the SuperMode page
// the cursor is then shown on the name.
void DrawParameterPage(Editor& e, int left_last, int right_last);
// Moves the current field row by direction (+1, -1 or 0), wrapping at both
// ends and stepping over the PTT order's second and third lines, and moves
// the highlight with it. The field number is the caller's to step, except
// where the move has to land the caller's step elsewhere (see the source).
void MoveFieldCursor(Editor& e, int direction, int left_last, int right_last);
// Highlights text in place and goes back to the normal colours; the cursor
// is left on its first character, where typing into the field begins.
void DrawHighlighted(Shell& sh, std::string_view text, int col, int line);
// Blanks the input-error line, grey on black.
void BlankInputErrorLine(Shell& sh);
// The current mode as three digits at column 15 of line 10.
void ShowModeNumber(Editor& e);

#endif  // PROG_EDITOR_DISPLAY_H_
