#include "platform/text_wrap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct WrapCase {
  const char* text;
  size_t width;
  const char* wrapped;
};

TEST(WrapText, BreaksAtBlanksAndIndentsWhatABreakMakes) {
  const WrapCase cases[] = {
      {"short enough", 80, "short enough"},
      {"", 80, ""},
      {"one two three four", 9, "one two\n  three\n  four"},
      {"one two three", 7, "one two\n  three"},
      // Blanks inside a line stay; those at a break go.
      {"a  b   c", 6, "a  b\n  c"},
      // A line that is indented already keeps its own lead.
      {"first\n    second third", 14, "first\n    second\n    third"},
      // A word no line can hold is cut where the line ends.
      {"see /a/very/long/path", 10, "see\n  /a/very/\n  long/pat\n  h"},
      {"/abcdefghij", 5, "/abcd\n  efg\n  hij"},
      // A lead of half the line or more gives way to the indent.
      {"      word", 10, "  word"},
      // Columns are characters, not bytes.
      {"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9", 5, "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9", 5, "\xC3\xA9\xC3\xA9\xC3\xA9\n  \xC3\xA9\xC3\xA9"},
      // Blanks at the end of the text stay (a question's prompt).
      {"Program it? [y/N] ", 80, "Program it? [y/N] "},
  };
  for (const WrapCase& c : cases) {
    EXPECT_EQ(WrapText(c.text, "  ", c.width), c.wrapped) << c.text;
  }
}

TEST(WrapText, EveryLineFitsWhateverTheText) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += std::string(static_cast<size_t>(i % 13), 'x') + " ";
  text += std::string(200, 'y') + "\n" + std::string(90, ' ') + "z z";
  std::string wrapped = WrapText(text);
  size_t start = 0;
  while (start <= wrapped.size()) {
    size_t nl = wrapped.find('\n', start);
    if (nl == std::string::npos) nl = wrapped.size();
    EXPECT_LE(TerminalColumns(std::string_view(wrapped).substr(start, nl - start)),
              kTerminalColumns);
    start = nl + 1;
  }
}

TEST(TerminalColumns, CountsCharacters) {
  EXPECT_EQ(TerminalColumns("abc"), 3u);
  EXPECT_EQ(TerminalColumns("\xE2\x94\x80x"), 2u);
}

}  // namespace
