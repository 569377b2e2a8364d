// The full-screen programs take their keys from a terminal on standard input
// and from nothing else: with a file, a pipe or /dev/null there, no key ever
// comes and the input never blocks, so the program would spin at a prompt
// for ever. Such a start is refused before the screen is touched.
#ifndef PLATFORM_TERMINAL_REQUIRED_H_
#define PLATFORM_TERMINAL_REQUIRED_H_

#include <string>
#include <string_view>

// The message for a start whose descriptor fd is not a terminal, or empty
// when it is one.
std::string TerminalInputProblem(int fd, std::string_view program);

// True when standard input is a terminal; otherwise the message goes to
// stderr and the caller ends with status 1.
bool StandardInputIsTerminal(std::string_view program);

#endif  // PLATFORM_TERMINAL_REQUIRED_H_
