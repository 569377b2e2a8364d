// The host's terminal: the one place where the Screen becomes output and
// input becomes Keyboard bytes. The real one drives a terminal through
// ncursesw; tests use a scripted one that types keys when the program waits.
#ifndef CONSOLE_TERMINAL_H_
#define CONSOLE_TERMINAL_H_

#include "console/keyboard.h"
#include "console/screen.h"

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Brings the terminal up to date with the screen, sending only what changed.
  virtual void Present(const Screen& screen) = 0;
  // Waits until input arrives or timeout_ms has passed (0: only looks) and
  // appends the decoded keys to the keyboard buffer.
  virtual void PollInput(Keyboard& keyboard, int timeout_ms) = 0;
  // The speaker's tone starts: the terminal's bell stands in for it.
  virtual void Bell() = 0;
};

#endif  // CONSOLE_TERMINAL_H_
