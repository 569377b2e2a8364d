// The full-screen programs take their keys from a terminal on standard input
// and from nothing else: with a file, a pipe or /dev/null there, no key ever
// comes and the input never blocks, so the program would spin at a prompt
// for ever. Their screen goes to standard output, which must be a terminal
// too: in a file it would be escape sequences nobody sees. Such a start is
// refused before the screen is touched.
#ifndef CONSOLE_TERMINAL_REQUIRED_H_
#define CONSOLE_TERMINAL_REQUIRED_H_

#include <string>
#include <string_view>

// The message for a start whose input, or output, descriptor fd is not a
// terminal, or empty when it is one.
std::string TerminalInputProblem(int fd, std::string_view program);
std::string TerminalOutputProblem(int fd, std::string_view program);

#endif  // CONSOLE_TERMINAL_REQUIRED_H_
