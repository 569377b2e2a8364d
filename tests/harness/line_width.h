// Every line a program prints fits a terminal of 80 columns: the check that
// the tests of the command-line programs run over everything they print.
#ifndef TESTS_HARNESS_LINE_WIDTH_H_
#define TESTS_HARNESS_LINE_WIDTH_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/text_wrap.h"

// Each line of text (a progress line's "\r" starts a line too) at most 80
// columns wide; what names the output in a failure.
inline void ExpectLinesFit(std::string_view text, std::string_view what) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    EXPECT_LE(TerminalColumns(line), kTerminalColumns) << what << ":\n" << line;
    start = end + 1;
  }
}

// The text with every line that a break made (a line end and two blanks)
// joined to the one before, as the message was before it was wrapped.
inline std::string Unwrapped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 3) == "\n  ") {
      out += ' ';
      i += 2;
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

#endif  // TESTS_HARNESS_LINE_WIDTH_H_
