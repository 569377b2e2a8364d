/*
 * Builds the refusal text for a descriptor that is not a terminal; the two public calls differ
 * only in the stream and verb they hand to the shared helper.
 */
#include "console/terminal_required.h"

#include <unistd.h>

namespace {

// verb keeps the longest of the lines within 80 columns.
std::string Problem(int fd, std::string_view stream, std::string_view verb,
                    std::string_view program) {
  // isatty does not return 1 for an invalid descriptor such as -1, so that gets the message too.
  if (::isatty(fd) == 1) return "";
  std::string name(program);
  return name + ": standard " + std::string(stream) + " is not a terminal; " + std::string(verb) +
         " " + name + " in a terminal window.";
}

}  // namespace

std::string TerminalInputProblem(int fd, std::string_view program) {
  return Problem(fd, "input", "start", program);
}

std::string TerminalOutputProblem(int fd, std::string_view program) {
  return Problem(fd, "output", "run", program);
}
