/*
 * Compares escaped output with exact strings, for single-line and for multi-line text.
 */
#include "platform/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(VisibleText, ControlsAndBytesPastAsciiAreShownAsHex) {
  // The NUL case gives its length, 8, because a plain literal would end at the NUL.
  struct Case {
    std::string in;
    std::string shown;
  } cases[] = {
      {"COM1 = /dev/ttyUSB0", "COM1 = /dev/ttyUSB0"},
      {"C:\\ARCHIVE\\SHOP.UDT", "C:\\ARCHIVE\\SHOP.UDT"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"a\tb\r\nc", "a\\x09b\\x0d\\x0ac"},
      {"\x7f\x9b\xc3\xa9", "\\x7f\\x9b\\xc3\\xa9"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleText(c.in), c.shown);
}

TEST(VisibleText, LinesKeepTheirEndsAndNothingElse) {
  // The carriage return is escaped although a newline follows it.
  EXPECT_EQ(VisibleLines("one\x1b[2J\ntwo\r\n"), "one\\x1b[2J\ntwo\\x0d\n");
}

}  // namespace
