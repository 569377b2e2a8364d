// The editor's state against the image: loading a page's values, storing
// them back, and the text each row of a page shows. Where each value lives
// is the page tables' (codeplug/parameter_pages.h); this is the editor's
// copy of it while a page is open.
#ifndef PROG_PAGE_VALUES_H_
#define PROG_PAGE_VALUES_H_

#include <string>

#include "codeplug/codeplug_image.h"
#include "codeplug/parameter_pages.h"
#include "prog/editor_state.h"

// Clears every value slot, then fills the page's state from the image;
// mode is used by the SuperMode page only.
void LoadPageValues(const CodeplugImage& im, EditorState& ed, EditorPage page, int mode);
// Writes the page's state back, each value as its low byte; the SuperMode
// page's name is padded with blanks first.
void StorePageValues(CodeplugImage& im, EditorState& ed, EditorPage page);
// Sets the value text of row `row` (0 to 6) of a column from the state.
void FormatRowValue(EditorState& ed, int row, EditorPage page, int column);

// The text of line `line` of a field from the current state. A value outside
// the field's list (a byte the limit check never looked at) shows as blanks.
std::string FieldLineText(const EditorState& ed, EditorPage page, int field, int line);

// Moves time field `field` (ModeWide 3 or 4) one step, wrapping around.
void StepTimeValue(EditorState& ed, int direction, int field);

// After records of the image went back to their defaults: the editor holds
// nothing of what is gone, and starts again on mode 1.
void ForgetResetRecords(EditorState& ed);

#endif  // PROG_PAGE_VALUES_H_
