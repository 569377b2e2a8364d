// A helper program for the terminal tests: shows the PC keyboard bytes that
// the real terminal decodes (row 1 counts the bytes so far, row 2 shows the
// last eight in hex) and every byte value of the screen, 0 to 255, 32 to a
// row on rows 10 to 17. It runs until a signal ends it.
#include <clocale>
#include <cstdio>
#include <deque>
#include <string>

#include "console/curses_terminal.h"
#include "console/terminal_guard.h"
#include "platform/exit_guard.h"
#include "console/keyboard.h"
#include "console/screen.h"

int main() {
  std::setlocale(LC_ALL, "");
  CursesTerminal terminal;
  InstallExitGuard();
  static Screen screen;
  Keyboard keyboard;
  std::deque<uint8_t> last;
  unsigned long count = 0;
  for (;;) {
    while (KeyboardHasByte(keyboard)) {
      last.push_back(KeyboardTakeByte(keyboard));
      if (last.size() > 8) last.pop_front();
      ++count;
    }
    std::string hex;
    for (uint8_t b : last) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%02X ", b);
      hex += buf;
    }
    ClearScreen(screen);
    GotoXY(screen, 1, 1);
    PutText(screen, "KEYS " + std::to_string(count));
    GotoXY(screen, 1, 2);
    PutText(screen, hex);
    for (int b = 0; b < 256; ++b) {
      CellAt(screen, 1 + b % 32, 10 + b / 32) = Cell{static_cast<uint8_t>(b), screen.text_attr};
    }
    terminal.Present(screen);
    terminal.PollInput(keyboard, 1000);
  }
}
