/*
 * Draws a screen's fixed parts in layers, where each later write may cover an earlier one: cleared
 * rows, header texts, the red box, the divider and the split at column 40, then a kept notice.
 * DrawScreenTitle sets the colours for each layer, because ClearScreenKeepAlert and DrawFrame use
 * whatever is current.
 */
#include "shell/screen_frame.h"

#include <string>

#include "shell/messages.h"

namespace {

void PutCharAt(Screen& s, uint8_t ch, int col, int row) {
  GotoXY(s, col, row);
  PutText(s, std::string(1, static_cast<char>(ch)));
}

void SetGreyOnBlack(Screen& s) {
  SetTextColor(s, kLightGray);
  SetTextBackground(s, kBlack);
}

}  // namespace

void ClearScreenKeepAlert(Shell& sh) {
  Screen& s = ScreenOf(sh);
  for (int row = 1; row <= kScreenRows; ++row) {
    if (row == 4 || row == 5) continue;
    GotoXY(s, 1, row);
    ClearToEndOfLine(s);
  }
}

void DrawFrame(Shell& sh, int left, int top, int right, int bottom) {
  Screen& s = ScreenOf(sh);
  auto line = [&](int row, uint8_t first, uint8_t last) {
    std::string text(1, static_cast<char>(first));
    // Between columns 10 and 14 go 3 horizontals. The test keeps a narrower box from turning a
    // negative count into a huge size.
    if (right - left > 1) text.append(static_cast<size_t>(right - left - 1), static_cast<char>(kFrameHorizontal));
    text.push_back(static_cast<char>(last));
    GotoXY(s, left, row);
    PutText(s, text);
  };
  line(top, kFrameTopLeft, kFrameTopRight);
  // The sides run down into the bottom row, so the bottom line has to be drawn last to put its
  // corners over them.
  for (int row = top + 1; row <= bottom; ++row) {
    PutCharAt(s, kFrameVertical, left, row);
    PutCharAt(s, kFrameVertical, right, row);
  }
  line(bottom, kFrameBottomLeft, kFrameBottomRight);
}

void DrawScreenTitle(Shell& sh, ScreenNumber screen) {
  const int screen_number = static_cast<int16_t>(screen);
  Screen& s = ScreenOf(sh);
  const ShellTables& t = *sh.tables;
  SetGreyOnBlack(s);
  ClearScreenKeepAlert(sh);
  WriteAt(sh, t.program_title, 3, 2, true, false);
  WriteAt(sh, t.model_line, 3, 3, true, false);
  if (screen_number >= 0 && static_cast<size_t>(screen_number) < t.screen_titles.size()) {
    const ScreenTitle& st = t.screen_titles[static_cast<size_t>(screen_number)];
    // Row 4 was not cleared, so a title replaces the one before it only as far as it reaches.
    WriteAt(sh, st.title, 3, 4, true, false);
    WriteAt(sh, st.prompt, 44, 2, false, false);
  }
  SetTextColor(s, kLightRed);
  SetTextBackground(s, kBlack);
  DrawFrame(sh, 1, 1, kScreenColumns, 21);
  std::string divider(1, static_cast<char>(kFrameTeeRight));
  divider.append(kScreenColumns - 2, static_cast<char>(kFrameHorizontal));
  divider.push_back(static_cast<char>(kFrameTeeLeft));
  GotoXY(s, 1, 6);
  PutText(s, divider);
  // The tees replace single cells of the top line and the divider, so they come after both.
  PutCharAt(s, kFrameTeeDown, 40, 1);
  for (int row = 2; row <= 5; ++row) PutCharAt(s, kFrameVertical, 40, row);
  PutCharAt(s, kFrameTeeUp, 40, 6);
  SetGreyOnBlack(s);
  // Comes after the clearing, which would wipe row 25. ShowNotice leaves light grey on black, so
  // the colours set above still hold at the end.
  if (!sh.notice_for_next_screen.empty()) {
    ShowNotice(sh, sh.notice_for_next_screen);
    sh.notice_for_next_screen.clear();
  }
}
