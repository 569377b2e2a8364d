// The real terminal, through ncursesw. The Screen is drawn at the top left of
// the terminal, each cell as the Unicode glyph of its code page 437 byte in
// the colours of its attribute, so no byte of it ever reaches the terminal as
// a control sequence. Only cells that changed since the last Present are
// sent. A terminal smaller than 80 x 25 shows only a request for a larger
// window until it is resized; a resize redraws everything.
//
// Keys are read through terminfo in keypad mode and handed on as PC keys
// (platform/key_decoder.h); a lone Esc arrives after 25 ms. Waiting for
// input sleeps in poll(): a program waiting at a prompt uses no CPU.
//
// The program calls setlocale(LC_ALL, "") before constructing the terminal;
// when that locale's character set is not UTF-8, the terminal switches
// LC_CTYPE to C.UTF-8 so the glyphs still draw.
#ifndef PLATFORM_CURSES_TERMINAL_H_
#define PLATFORM_CURSES_TERMINAL_H_

#include <array>

#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/terminal_colors.h"

class CursesTerminal final : public Terminal {
 public:
  // Takes over the terminal on stdin and stdout. A terminal that the
  // terminal library cannot drive ends the program with a message.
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
  void PlaceCursor();
  void ShowSizeMessage(int cols, int rows);
  bool ReadAvailable(Keyboard& keyboard);

  // What the terminal shows (or would show, while it is too small).
  std::array<Cell, kScreenColumns * kScreenRows> shown_{};
  CursorState cursor_;
  bool fits_ = false;
  ColorScheme colors_;
  std::array<wchar_t, 256> glyphs_{};
};

#endif  // PLATFORM_CURSES_TERMINAL_H_
