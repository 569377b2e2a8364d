// The real terminal, through ncursesw.
#ifndef PLATFORM_CURSES_TERMINAL_H_
#define PLATFORM_CURSES_TERMINAL_H_

#include "platform/terminal.h"

class CursesTerminal final : public Terminal {
 public:
  CursesTerminal();
  ~CursesTerminal() override;
  void Present(const Screen& screen) override;
  void PollInput(Keyboard& keyboard, int timeout_ms) override;
  void Bell() override;
};

#endif  // PLATFORM_CURSES_TERMINAL_H_
