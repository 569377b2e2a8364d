/*
 * Refuses a start without a terminal on standard input, with a message naming the program.
 */
#include "platform/terminal_required.h"

#include <unistd.h>

#include <cstdio>

std::string TerminalInputProblem(int fd, std::string_view program) {
  // A closed descriptor also fails isatty, so it is refused too.
  if (::isatty(fd) == 1) return "";
  std::string name(program);
  return name + ": standard input is not a terminal; start " + name + " in a terminal window.";
}

bool StandardInputIsTerminal(std::string_view program) {
  std::string problem = TerminalInputProblem(STDIN_FILENO, program);
  if (problem.empty()) return true;
  std::fprintf(stderr, "%s\n", problem.c_str());
  return false;
}
