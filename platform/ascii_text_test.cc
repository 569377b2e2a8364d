/*
 * Checks that bytes above 0x7F survive a change of case, and that Trim keeps inner blanks and
 * strips only the set it is given.
 */
#include "platform/ascii_text.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiText, CaseChangesOnlyTheAsciiLetters) {
  EXPECT_EQ(Upper("com1 = /dev/ttyUSB0 \xE9z"), "COM1 = /DEV/TTYUSB0 \xE9Z");
  EXPECT_EQ(Lower("Hi/Lo RF Power \xC9Z"), "hi/lo rf power \xC9z");
  EXPECT_EQ(Upper(""), "");
}

TEST(AsciiText, TrimTakesTheBlanksAtBothEndsOnly) {
  EXPECT_EQ(Trim(" \t a b \t "), "a b");
  EXPECT_EQ(Trim(" \t "), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim("\tname \r", " \t\r"), "name");
  EXPECT_EQ(Trim("\tname ", " "), "\tname");
}

}  // namespace
