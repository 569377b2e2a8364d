// Text that came from outside the program (a file, an argument, a setting,
// the repeater) made fit for a terminal or a log: it may hold any byte, and
// a byte a terminal takes as a control (ESC starting a sequence, BEL, a C1
// byte, ...) must be seen rather than obeyed. Printable ASCII stays as it
// is; every other byte is written as \xHH, so that a name shows what it
// holds. Texts that the programs print in full go through here; what they
// write as data (a text form on the standard output) does not.
#ifndef PLATFORM_VISIBLE_TEXT_H_
#define PLATFORM_VISIBLE_TEXT_H_

#include <string>
#include <string_view>

// Every byte outside printable ASCII (0x20 to 0x7E) as \xHH.
std::string VisibleText(std::string_view text);
// The same for a text of several lines of the program's own making: its
// line ends stay line ends.
std::string VisibleLines(std::string_view text);

#endif  // PLATFORM_VISIBLE_TEXT_H_
