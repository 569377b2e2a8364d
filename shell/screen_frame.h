// The frame every screen of both programs stands in: the box, the header with
// the program's title and the screen's own title and prompt. Rows 4 and 5
// are spared by a redraw so that an alert outlives the page that raised it.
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

// Clears the screen in the current colours but spares rows 4 and 5, so a
// standing alert stays readable.
void ClearScreenKeepAlert(Shell& sh);
// A double-line rectangle in the current colours.
void DrawFrame(Shell& sh, int left, int top, int right, int bottom);
// Header texts of the screen number (screens outside the program's table get
// only the frame), then the frame in light red; leaves light grey on black.
// A notice kept for the next screen (Shell::notice_for_next_screen) goes on
// row 25, and is then forgotten.
void DrawScreenTitle(Shell& sh, ScreenNumber screen);

#endif  // SHELL_SCREEN_FRAME_H_
