// The units of the fleet form: the word {device} stands for, the list
// file, the names each unit makes of a pattern, and one device named twice.
#include "ctl/fleet_units.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ctl/ctl_test_fixture.h"
#include "ctl/fleet_events.h"

namespace {

using ::testing::HasSubstr;

// The cases cover each rule of DeviceWord: ":" and blanks become "_", a leading "." is replaced,
// trailing slashes are dropped, and "/" alone falls back to "device". A number takes its folder's
// name only if it has one, so "7" stays "7". VIRTUAL:CDC-ACM#12 also shows that a virtual name is
// matched in capitals and comes back in small letters.
TEST(FleetUnits, EachDeviceGivesAWordAFileNameMayHold) {
  struct Case {
    const char* device;
    const char* word;
  } cases[] = {
      {"/dev/ttyUSB0", "ttyUSB0"},
      {"/dev/serial/by-id/usb-FTDI_FT232R_A50285BI-if00-port0",
       "usb-FTDI_FT232R_A50285BI-if00-port0"},
      {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0",
       "pci-0000_00_14.0-usb-0_2_1.0-port0"},
      {"ttyACM1", "ttyACM1"},
      {"/dev/.hidden", "_hidden"},
      {"/tmp/my dev/", "my_dev"},
      {"virtual", "virtual"},
      {"virtual:ftdi", "virtual-ftdi"},
      {"VIRTUAL:CDC-ACM#12", "virtual-cdc-acm-12"},
      {"virtual#3", "virtual-3"},
      {"/", "device"},
      {"/dev/pts/3", "pts-3"},
      {"7", "7"},
  };
  for (const Case& c : cases) EXPECT_EQ(DeviceWord(c.device), c.word) << c.device;
}

TEST(FleetUnits, APatternGivesEachUnitItsOwnName) {
  FleetUnit u;
  u.n = 7;
  u.word = "ttyUSB3";
  EXPECT_EQ(UnitName("site-{device}.toml", u), "site-ttyUSB3.toml");
  EXPECT_EQ(UnitName("unit{n}-{device}-{n}.UDT", u), "unit7-ttyUSB3-7.UDT");
  EXPECT_EQ(UnitName("base.toml", u), "base.toml");
  // Near misses are ordinary text: the fields must match to the letter and in lower case.
  EXPECT_EQ(UnitName("{dev}{N}", u), "{dev}{N}");
  EXPECT_TRUE(HasUnitPattern("x{n}.UDT"));
  EXPECT_TRUE(HasUnitPattern("{device}"));
  // "{devices}" has an "s" where the closing brace should be, so it is no field.
  EXPECT_FALSE(HasUnitPattern("{devices}.toml"));
  const std::vector<std::string> names = {"base.toml", "{device}.toml"};
  EXPECT_EQ(UnitNames(names, u), (std::vector<std::string>{"base.toml", "ttyUSB3.toml"}));
}

TEST(FleetUnits, AListHasOneDeviceALineWithBlankLinesAndComments) {
  std::vector<FleetUnit> units;
  std::string why;
  // The text mixes what a list edited by hand may hold: a comment line, a blank line, blanks
  // around a name, a comment after it, a carriage return, and a last line without a newline.
  ASSERT_TRUE(ParseDeviceList("units.txt",
                              "# the bench, left to right\n"
                              "/dev/ttyUSB0\n"
                              "\n"
                              "  /dev/ttyUSB1   # the one with the loose cable\r\n"
                              "virtual:ftdi#3\n"
                              "/dev/ttyUSB2",
                              units, why))
      << why;
  ASSERT_EQ(units.size(), 4u);
  EXPECT_EQ(units[0].device, "/dev/ttyUSB0");
  EXPECT_EQ(units[0].named_by, "units.txt line 2");
  EXPECT_EQ(units[1].device, "/dev/ttyUSB1");
  EXPECT_EQ(units[2].device, "virtual:ftdi#3");
  EXPECT_EQ(units[3].named_by, "units.txt line 6");

  // ParseDeviceList appends, so the four units of the first list have to go first.
  units.clear();
  EXPECT_FALSE(ParseDeviceList("units.txt", "/dev/ttyUSB0\n/dev/tty\x1b[2J\n", units, why));
  EXPECT_EQ(why, "units.txt line 2: a device name with a control character");
}

// One device by two names is refused before anything starts, whatever the
// names: a link, or two names of one virtual repeater's unit.
TEST(FleetUnits, OneDeviceNamedTwiceIsRefused) {
  CtlFixture f;
  const std::string device = f.Path("ttyFAKE0");
  f.WriteFile("ttyFAKE0", "");
  // The link resolves to ttyFAKE0, so its path and the device's own get one identity although
  // their words differ.
  ASSERT_EQ(::symlink(device.c_str(), f.Path("by-id-link").c_str()), 0);
  struct Case {
    std::vector<std::string> devices;
    std::string says;
  } cases[] = {
      {{device, "/dev/null", f.Path("by-id-link")},
       "--device " + device + " and --device " + f.Path("by-id-link") + " are one device (" +
           device + "); nothing was started"},
      {{"virtual#2", "virtual:ftdi#2"},
       "--device virtual#2 and --device virtual:ftdi#2 are one device (virtual#2)"},
      {{"virtual", "virtual:pl2303"}, "are one device (virtual)"},
  };
  for (const Case& c : cases) {
    Ctl ctl;
    char* buf = nullptr;
    size_t len = 0;
    // The stream allocates buf itself; buf and len can be relied on only after fclose, and the
    // test then has to free buf.
    ctl.io.err = open_memstream(&buf, &len);
    ctl.opt.devices = c.devices;
    std::vector<FleetUnit> units;
    EXPECT_FALSE(FleetUnits(ctl, units));
    std::fclose(ctl.io.err);
    EXPECT_THAT(Unwrapped(std::string(buf, len)), HasSubstr(c.says));
    free(buf);
  }
  Ctl ctl;
  // Different units of the virtual repeater are different devices, so this set passes; /dev/null
  // shows that a real path keeps its place in the numbering.
  ctl.opt.devices = {"virtual#1", "virtual#2", "/dev/null"};
  std::vector<FleetUnit> units;
  ASSERT_TRUE(FleetUnits(ctl, units));
  EXPECT_EQ(units[2].n, 3);
  EXPECT_EQ(units[2].word, "null");
  EXPECT_EQ(units[2].identity, "/dev/null");
}

// Two devices of one last name are two units, but one {device}: a name that
// uses it would have both write one file.
TEST(FleetUnits, TwoUnitsOfOneWordAreRefusedOnlyWhereTheWordIsUsed) {
  CtlFixture f;
  std::filesystem::create_directories(f.Path("a"));
  std::filesystem::create_directories(f.Path("b"));
  f.WriteFile("a/ttyUSB0", "");
  f.WriteFile("b/ttyUSB0", "");
  Ctl ctl;
  ctl.opt.devices = {f.Path("a/ttyUSB0"), f.Path("b/ttyUSB0")};
  std::vector<FleetUnit> units;
  // No output or trace name is set yet, so the shared word ttyUSB0 is no obstacle.
  EXPECT_TRUE(FleetUnits(ctl, units));
  char* buf = nullptr;
  size_t len = 0;
  ctl.io.err = open_memstream(&buf, &len);
  ctl.opt.output = "{device}.UDT";
  // The same two devices fail once a name uses {device}. FleetUnits clears units first, so the
  // vector can be used again.
  EXPECT_FALSE(FleetUnits(ctl, units));
  std::fclose(ctl.io.err);
  EXPECT_THAT(Unwrapped(std::string(buf, len)),
              HasSubstr("are both {device} ttyUSB0; use {n} in the names instead"));
  free(buf);
}

TEST(FleetEvents, EveryFieldComesBackAsItWent) {
  // The fields hold what could break a line format: a newline, a tab, a backslash, an empty field
  // as against no field at all, and empty fields between filled ones.
  const FleetEvent events[] = {
      {FleetEventKind::kBlock, {"Reading what it holds:", "3", "129", "40"}},
      {FleetEventKind::kSay, {"rptctl: bus failure\n  nothing was programmed"}},
      {FleetEventKind::kCommand, {"    ", "rptctl --device 'a\tb\\c' restore x"}},
      {FleetEventKind::kChanges, {"0"}},
      {FleetEventKind::kPrint, {""}},
      {FleetEventKind::kAsk, {}},
      {FleetEventKind::kEnd, {"3", "", "2.5", "", "12.5"}},
  };
  for (const FleetEvent& e : events) {
    const std::string line = EncodeFleetEvent(e);
    ASSERT_EQ(line.back(), '\n');
    // The only newline is the one that ends the line, so a reader can split the stream at newlines
    // even when a field holds some.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    FleetEvent back;
    // Decoding takes the line without its newline.
    ASSERT_TRUE(DecodeFleetEvent(std::string_view(line).substr(0, line.size() - 1), back)) << line;
    EXPECT_EQ(back, e) << line;
  }
  FleetEvent e;
  // Refused are an empty line, one that begins with "X", and one with no tab after its first
  // letter.
  EXPECT_FALSE(DecodeFleetEvent("", e));
  EXPECT_FALSE(DecodeFleetEvent("X\tfield", e));
  EXPECT_FALSE(DecodeFleetEvent("Sno tab", e));
}

}  // namespace
