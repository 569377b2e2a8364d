// Paging through the SuperMode page's modes and deleting the one shown. Modes
// are only added or removed at the end through the mode count on the Global
// page. An image whose count is 0 is paged as if it held mode 1, so the page
// always shows a mode record, never the global block.
#ifndef PROG_MODES_H_
#define PROG_MODES_H_

#include "prog/editor_context.h"

// The highest mode the SuperMode page shows: N, or 1 when N is 0.
int LastShownMode(const EditorState& ed);
// A mode number brought into 1 to LastShownMode: 0 or less gives the last,
// one above it gives 1.
int WrapMode(const EditorState& ed, int mode);

// F3 (-1) or F4 (+1): stores the mode shown, then shows the previous or next
// one, wrapping around, with its name current.
void SelectMode(Editor& e, int direction);
// F2: the mode shown leaves the image at once, once the technician has
// confirmed "Do you want this mode deleted ?" with F2. A codeplug always
// keeps at least one mode.
void DeleteCurrentMode(Editor& e);

#endif  // PROG_MODES_H_
