/*
 * Checks the line grammar in both directions: lines split into their parts, and built lines split
 * again to see whether the value survives. The two value checks must agree with that round trip.
 */
#include "platform/host_ini_line.h"

#include <gtest/gtest.h>

#include <string>

TEST(HostIniLine, SplitsAsTheProgramsReadIt) {
  // A line without "=" keeps its text but has an empty key and value. " = value" and "KEYS =" do
  // have one, so has_equals tells an empty part from a missing one.
  struct Case {
    std::string_view line;
    std::string_view text;
    bool has_equals;
    std::string_view key;
    std::string_view value;
  } cases[] = {
      {"COM1 = /dev/ttyUSB0", "COM1 = /dev/ttyUSB0", true, "COM1", "/dev/ttyUSB0"},
      {"\t com1=virtual  # the demo", "com1=virtual", true, "com1", "virtual"},
      {"C: = /srv/a#b", "C: = /srv/a#b", true, "C:", "/srv/a#b"},
      {"TRACE = a = b", "TRACE = a = b", true, "TRACE", "a = b"},
      {"# a comment", "", false, "", ""},
      {"   ", "", false, "", ""},
      {"no equals here", "no equals here", false, "", ""},
      {" = value", "= value", true, "", "value"},
      {"KEYS =", "KEYS =", true, "KEYS", ""},
  };
  for (const Case& c : cases) {
    HostIniLine l = SplitHostIniLine(c.line);
    EXPECT_EQ(l.text, c.text) << c.line;
    EXPECT_EQ(l.has_equals, c.has_equals) << c.line;
    EXPECT_EQ(l.key, c.key) << c.line;
    EXPECT_EQ(l.value, c.value) << c.line;
  }
}

// What rptinst writes reads back as the same key and value, and a value
// that would not is told apart.
TEST(HostIniLine, AWrittenLineReadsBackUnlessItsValueCannot) {
  EXPECT_EQ(HostIniLineText("COM1", "/dev/ttyUSB0"), "COM1 = /dev/ttyUSB0");
  for (std::string_view value : {"/dev/ttyUSB0", "/srv/a#b", "a = b", "virtual:ftdi#2"}) {
    // The split parts are views into this string, so it needs a name that outlives them.
    const std::string written = HostIniLineText("C:", value);
    HostIniLine l = SplitHostIniLine(written);
    EXPECT_EQ(l.key, "C:");
    EXPECT_EQ(l.value, value);
    EXPECT_FALSE(HostIniValueHasEndBlank(value)) << value;
    EXPECT_FALSE(HostIniValueHasComment(value)) << value;
  }
  for (std::string_view value : {" a", "a\t"}) EXPECT_TRUE(HostIniValueHasEndBlank(value)) << value;
  for (std::string_view value : {"#a", "a #b", "a\t#b"}) {
    EXPECT_TRUE(HostIniValueHasComment(value)) << value;
    const std::string written = HostIniLineText("C:", value);
    // "C: = a #b" reads back as "a", the loss HostIniValueHasComment warns of.
    EXPECT_NE(SplitHostIniLine(written).value, value);
  }
}
