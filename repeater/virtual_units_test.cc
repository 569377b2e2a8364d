// Several distinct virtual repeaters at once: "virtual#N" and
// "virtual:KIND#N" name unit N, each with a memory file of its own, while
// plain "virtual" and "virtual:KIND" stay the one repeater they always were.
#include <gtest/gtest.h>

#include <string>

#include "serial/serial_port.h"
#include "repeater/virtual_backend.h"
#include "tests/harness/test_platform.h"

namespace {

// Case is ignored and the model comes back in lower case. Units run from 1 to 999 and 0 means that
// none was given. A bad unit such as #0, #1000 or #3a gives -1, but the name still counts as
// virtual, so it can be refused by name and not be mistaken for a device path.
TEST(VirtualUnitsTest, ANameIsTakenApartIntoItsModelAndUnit) {
  struct Case {
    const char* what;
    bool is_virtual;
    const char* model;
    int unit;
  } cases[] = {
      {"virtual", true, "", 0},
      {"virtual:ftdi", true, "ftdi", 0},
      {"Virtual:FTDI#12", true, "ftdi", 12},
      {"virtual#3", true, "", 3},
      {"virtual#999", true, "", 999},
      {"virtual#0", true, "", -1},
      {"virtual#1000", true, "", -1},
      {"virtual#3a", true, "", -1},
      {"virtual#", true, "", -1},
      {"virtual:#2", true, "", 2},
      {"virtualx", false, "", 0},
      {"/dev/ttyUSB0", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualLineName name;
    ASSERT_EQ(ParseVirtualLine(c.what, name), c.is_virtual);
    // For other names only the answer matters, not what is left in name.
    if (!c.is_virtual) continue;
    EXPECT_EQ(name.model, c.model);
    EXPECT_EQ(name.unit, c.unit);
    std::string model;
    // The shorter question must agree on the model, even when the unit is bad.
    EXPECT_TRUE(IsVirtualLine(c.what, model));
    EXPECT_EQ(model, c.model);
  }
}

// The number goes before the last dot of the file name. A dot in a folder such as bench.d or at
// the start of .hidden is not an extension, so there the number goes at the end. Unit 0 keeps the
// name, and an empty name stays empty, meaning no file.
TEST(VirtualUnitsTest, EachUnitKeepsItsMemoryBesideTheOthers) {
  struct Case {
    const char* file;
    int unit;
    const char* unit_file;
  } cases[] = {
      {"repeater.mem", 3, "repeater-3.mem"},
      {"repeater.mem", 0, "repeater.mem"},
      {"/srv/bench.d/memory", 2, "/srv/bench.d/memory-2"},
      {"mem/.hidden", 1, "mem/.hidden-1"},
      {"a.b.mem", 12, "a.b-12.mem"},
      {"", 5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UnitMemoryFile(c.file, c.unit), c.unit_file) << c.file;
}

// Behind the plain repeater and behind a modelled adapter alike; the unit's
// settings are otherwise HOST.INI's.
TEST(VirtualUnitsTest, TheRepeaterOfAUnitHasItsOwnMemoryFile) {
  for (const char* what : {"virtual#4", "virtual:ftdi#4"}) {
    SCOPED_TRACE(what);
    TestPlatform tp;
    VirtualSettingsOf(tp.p).memory_file = "units/repeater.mem";
    VirtualSettingsOf(tp.p).reply_delay_ms = 3;
    // The name must be in place before VirtualRepeaterOf is called, since the unit is read from
    // it.
    tp.p.host.com[0] = what;
    VirtualRepeater* r = VirtualRepeaterOf(tp.p, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->settings.memory_file, "units/repeater-4.mem");
    // The delay passes through unchanged; only the file name depends on the unit.
    EXPECT_EQ(r->settings.reply_delay_ms, 3);
  }
  TestPlatform plain;
  VirtualSettingsOf(plain.p).memory_file = "repeater.mem";
  // A model without a unit, on COM2 this time, leaves the file name as it was given.
  plain.p.host.com[1] = "virtual:ftdi";
  ASSERT_NE(VirtualRepeaterOf(plain.p, 1), nullptr);
  EXPECT_EQ(VirtualRepeaterOf(plain.p, 1)->settings.memory_file, "repeater.mem");
}

TEST(VirtualUnitsTest, AUnitOutOfRangeIsNamedAndNothingIsAttached) {
  TestPlatform tp;
  tp.p.host.com[0] = "virtual:ftdi#0";
  EXPECT_EQ(VirtualRepeaterOf(tp.p, 0), nullptr);
  // The refusal quotes the line as written and gives the valid range.
  EXPECT_EQ(SerialLineRefusal(tp.p, 0), "COM1 = virtual:ftdi#0: no such virtual unit (#1 to #999)");
}

}  // namespace
