// Messages for a terminal: every line a command-line program prints fits
// 80 columns, so a message with a long path in it is broken at blanks onto
// lines of its own instead of running over the window's edge.
#ifndef PLATFORM_TEXT_WRAP_H_
#define PLATFORM_TEXT_WRAP_H_

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t kTerminalColumns = 80;

// The columns a line takes: one for each character of its UTF-8.
size_t TerminalColumns(std::string_view line);

// Each line of text broken at blanks into lines of at most width columns.
// The lines a break makes start with the line's own leading blanks, or with
// indent where that is longer; the blanks at a break are dropped, all others
// kept. A word longer than a line can hold is cut where the line ends.
std::string WrapText(std::string_view text, std::string_view indent = "  ",
                     size_t width = kTerminalColumns);

#endif  // PLATFORM_TEXT_WRAP_H_
