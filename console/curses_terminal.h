// The real terminal, through ncursesw. The Screen is drawn at the top left of
// the terminal, each cell as the Unicode glyph of its code page 437 byte in
// the colours of its attribute, so no byte of it ever reaches the terminal as
// a control sequence. Only cells that changed since the last Present are
// sent. A window of 24 rows shows the notice line in place of row 24 while it
// holds a notice; a smaller one shows only a request for a larger window,
// from which F10, Esc and Ctrl+C end the program (console/window_fit.h). A
// resize redraws everything. A terminal that cannot place its cursor is
// refused at the start.
//
// Keys are read through terminfo in keypad mode and handed on as PC keys
// (console/key_decoder.h); a lone Esc arrives after 25 ms. Waiting for
// input sleeps in poll(): a program waiting at a prompt uses no CPU.
//
// The program calls setlocale(LC_ALL, "") before constructing the terminal;
// when that locale's character set is not UTF-8, the terminal switches
// LC_CTYPE to C.UTF-8 so the glyphs still draw.
#ifndef CONSOLE_CURSES_TERMINAL_H_
#define CONSOLE_CURSES_TERMINAL_H_

#include <array>

#include "console/screen.h"
#include "console/terminal.h"
#include "console/terminal_colors.h"
#include "console/window_fit.h"

class CursesTerminal final : public Terminal {
 public:
  // Takes over the terminal on stdin and stdout. A terminal that the
  // terminal library cannot drive, or that cannot address its cursor (TERM
  // dumb), ends the program with a message and exit status 1.
  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void Present(const Screen& screen) override;
  void PollInput(Keyboard& keyboard, int timeout_ms) override;
  void Bell() override;

 private:
  struct CursorState {
    bool visible = false;
    int col = 1;
    int row = 1;
    bool operator==(const CursorState&) const = default;
  };

  void Redraw();
  void DrawCell(size_t index);
  void DrawNoticeSwap();
  void PlaceCursor();
  [[noreturn]] void LeaveFromSizeMessage();
  void ShowSizeMessage(int cols, int rows);
  bool ReadAvailable(Keyboard& keyboard);
  bool TakeInterrupt(Keyboard& keyboard);

  // What the terminal shows (or would show, while it is too small).
  std::array<Cell, kScreenColumns * kScreenRows> shown_{};
  CursorState cursor_;
  WindowFit fit_ = WindowFit::kTooSmall;
  bool notice_ = false;  // the Screen's row 25 holds a notice
  ColorScheme colors_;
  std::array<wchar_t, 256> glyphs_{};
};

#endif  // CONSOLE_CURSES_TERMINAL_H_
