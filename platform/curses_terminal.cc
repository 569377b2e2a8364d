#include "platform/curses_terminal.h"

CursesTerminal::CursesTerminal() {}
CursesTerminal::~CursesTerminal() {}
void CursesTerminal::Present(const Screen&) {}
void CursesTerminal::PollInput(Keyboard&, int) {}
void CursesTerminal::Bell() {}
