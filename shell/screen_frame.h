// The frame every screen shares: a double-line box over rows 1 to 21 with a
// header in rows 1 to 6 split at column 40, the program title and model line,
// and a numbered screen's title and prompt. Rows 4 and 5 survive a redraw, so
// an alert at column 44 of row 5 stays on the page drawn next.
#ifndef SHELL_SCREEN_FRAME_H_
#define SHELL_SCREEN_FRAME_H_

#include <cstdint>

#include "shell/shell.h"

// Code page 437 line-drawing characters of the frame.
enum FrameChar : uint8_t {
  kFrameTopLeft = 201, kFrameTopRight = 187, kFrameBottomLeft = 200,
  kFrameBottomRight = 188, kFrameHorizontal = 205, kFrameVertical = 186,
  kFrameTeeRight = 204, kFrameTeeLeft = 185, kFrameTeeDown = 203, kFrameTeeUp = 202,
};

// Clears rows 1 to 25 except rows 4 and 5, in the current colours.
void ClearScreenKeepAlert(Shell& sh);
// A double-line rectangle in the current colours.
void DrawFrame(Shell& sh, int left, int top, int right, int bottom);
// Header texts of the screen number (screens outside the program's table get
// only the frame), then the frame in light red; leaves light grey on black.
void DrawScreenTitle(Shell& sh, ScreenNumber screen);

#endif  // SHELL_SCREEN_FRAME_H_
