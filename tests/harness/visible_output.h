// For tests of what a program prints to a terminal or a log: nothing in it
// that a terminal would take as a control, only printable ASCII and the
// line ends the program writes itself.
#ifndef TESTS_HARNESS_VISIBLE_OUTPUT_H_
#define TESTS_HARNESS_VISIBLE_OUTPUT_H_

#include <string_view>

inline bool AllVisible(std::string_view s) {
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (c != '\n' && (u < 0x20 || u >= 0x7F)) return false;
  }
  return true;
}

#endif  // TESTS_HARNESS_VISIBLE_OUTPUT_H_
