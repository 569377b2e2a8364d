// How the fleet form shows its units: the table, the changes of many units
// before the question, a unit's progress line, and what Ctrl+C left.
#include "ctl/fleet_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/line_width.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A negative status stands for a unit still running: ended stays false. Any status from 0 up makes
// a unit that has ended with that exit status.
UnitRun Unit(int n, const std::string& device, int status) {
  UnitRun u;
  u.unit.n = n;
  u.unit.device = device;
  u.unit.word = DeviceWord(device);
  u.pid = 100 + n;
  u.ended = status >= 0;
  u.status = status;
  return u;
}

TEST(FleetView, TheTableHasAColumnForEachAndFitsTheLine) {
  std::vector<UnitRun> units = {Unit(1, "/dev/ttyUSB0", 0), Unit(2, "/dev/ttyUSB1", 3),
                                Unit(3, "/dev/ttyUSB2", 4), Unit(4, "/dev/ttyUSB3", 130)};
  units[0].adapter = "ftdi";
  units[0].version = "2.5";
  units[0].seconds = "236.4";
  units[0].verify = "same";
  units[1].adapter = "cp210x";
  units[1].version = "2.5";
  units[1].seconds = "12.0";
  // This flag alone makes status 130 read "interrupted" in the last row; without it the row would
  // say "not done (130)".
  units[3].wrote = true;
  // The rows pin what an empty field looks like: "-" stands in its place, so unit 2, with no
  // verify, and unit 3, with no adapter, version or seconds, still fill all seven columns. Seconds
  // line up on the right, so 236.4 and 12.0 end in the same column.
  EXPECT_THAT(FleetTableLines(units, false),
              ElementsAre("n  device        adapter  version  result             seconds  verify",
                          "1  /dev/ttyUSB0  ftdi     2.5      done                 236.4  same",
                          "2  /dev/ttyUSB1  cp210x   2.5      bus failure (3)       12.0  -",
                          "3  /dev/ttyUSB2  -        -        no line (4)              -  -",
                          "4  /dev/ttyUSB3  -        -        interrupted (130)        -  -"));
  // A long name gives way, keeping its end, where such names differ.
  units[2].unit.device = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  // The name is 62 characters long. The table keeps its last 19 behind "...", 22 in all. Row 3 is
  // unit 3, since row 0 is the heading, and the two blanks on each side are the gaps between
  // columns.
  std::vector<std::string> lines = FleetTableLines(units, false);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_THAT(lines[3], HasSubstr("  ...A50285BI-if00-port0  "));
}

TEST(FleetView, AResultNamesWhatBecameOfTheUnit) {
  // Two flags change what a status reads as: dry_run turns 0 and 1 into "no changes" and "would
  // change", and wrote decides whether 130 is "interrupted" or "not done".
  struct Case {
    int status;
    bool wrote;
    bool dry_run;
    const char* result;
  } cases[] = {
      {0, true, false, "done"},
      {1, true, false, "differs (1)"},
      {0, false, true, "no changes"},
      {1, false, true, "would change (1)"},
      {2, false, false, "refused (2)"},
      {3, true, false, "bus failure (3)"},
      {4, false, false, "no line (4)"},
      {130, true, false, "interrupted (130)"},
      {130, false, false, "not done (130)"},
      {143, true, false, "ended (143)"},
  };
  for (const Case& c : cases) {
    UnitRun u = Unit(1, "/dev/ttyUSB0", c.status);
    u.wrote = c.wrote;
    EXPECT_EQ(UnitResultText(u, c.dry_run), c.result) << c.status;
  }
  // Status -1 leaves the unit running, and with no transfer begun its line says only "starting".
  UnitRun running = Unit(1, "/dev/ttyUSB0", -1);
  EXPECT_EQ(UnitProgressText(running, false), "starting");
  running.pass = "Programming";
  running.block = 57;
  running.blocks = 129;
  running.left = "23";
  EXPECT_EQ(UnitProgressText(running, false), "Programming block 57 of 129, 23 s left");
  // The question goes before the transfer: pass, block and left are still set from above, yet the
  // line tells only of the wait.
  running.asked = true;
  running.changes = 3;
  EXPECT_EQ(UnitProgressText(running, false), "waiting for the answer (3 changes)");
}

// Units that would see the same changes are shown them once; units that
// differ each under their own heading; and when that would be long, one
// line a unit.
TEST(FleetView, TheChangesOfManyUnitsAreShownOnceForEachKind) {
  std::vector<UnitRun> units;
  for (int n = 1; n <= 4; ++n) {
    UnitRun u = Unit(n, "/dev/ttyUSB" + std::to_string(n - 1), -1);
    u.previewed = true;
    u.changes = 1;
    u.preview = {"Mode 1 name: \"RPT 1\" -> \"SITE A\""};
    units.push_back(u);
  }
  // Unit 3 now has nothing to change, so it must leave the group of the other three and get a line
  // of its own after them.
  units[2].changes = 0;
  units[2].preview.clear();
  EXPECT_THAT(FleetPreviewLines(units, "base.toml + {device}.toml"),
              ElementsAre("Changes on ttyUSB0, ttyUSB1 and ttyUSB3 (repeater -> file base.toml + "
                          "{device}.toml):",
                          "  Mode 1 name: \"RPT 1\" -> \"SITE A\"",
                          "No changes on ttyUSB2: it holds base.toml + {device}.toml already."));

  // Each unit's own name goes into its changes, so no two units can share a heading. Four units of
  // 21 preview lines make at least 84, above kMaxPreviewBlock (40), which forces the short form.
  // Unit 3 gets changes again here as well.
  for (UnitRun& u : units) {
    u.changes = 25;
    u.preview.assign(20, "Mode 2 name: \"" + u.unit.word + "\" -> \"X\"");
    u.preview.push_back("and 5 more");
  }
  std::vector<std::string> lines = FleetPreviewLines(units, "NEW.UDT");
  // One heading and one line for each of the four units. The count in a line is the unit's
  // changes, 25, not the 21 entries of its preview, of which only the first is shown.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Changes (repeater -> file NEW.UDT), unit by unit:");
  EXPECT_EQ(lines[1], "  ttyUSB0: 25 changes, Mode 2 name: \"ttyUSB0\" -> \"X\"");
}

TEST(FleetView, AfterCtrlCTheUnitsDoneNotDoneAndInterruptedAreNamed) {
  std::vector<UnitRun> units = {Unit(1, "/dev/ttyUSB0", 0), Unit(2, "/dev/ttyUSB1", 130),
                                Unit(3, "/dev/ttyUSB2", 130), Unit(4, "/dev/ttyUSB3", 3)};
  // Units 2 and 3 both ended with 130, and only this flag parts them. Unit 4 ended with 3, a bus
  // failure, and is still listed under done: the heading covers units that came to their own end
  // before the stop, whatever the result.
  units[1].wrote = true;
  EXPECT_EQ(FleetStopText(units),
            "interrupted, units: 2 done, 1 not done and 1 interrupted\n"
            "  done: ttyUSB0 and ttyUSB3\n"
            "  not done (nothing was written): ttyUSB2\n"
            "  interrupted (each may hold a part of the codeplug): ttyUSB1");
}

TEST(FleetView, UnitWordsNameAFewAndCountTheRest) {
  std::vector<UnitRun> units;
  for (int n = 1; n <= 7; ++n) units.push_back(Unit(n, "virtual#" + std::to_string(n), -1));
  std::vector<const UnitRun*> all;
  // The pointers are taken only after the loop that fills units, because a push_back may move the
  // elements and leave earlier pointers dangling.
  for (const UnitRun& u : units) all.push_back(&u);
  EXPECT_EQ(UnitWords(all, 4), "virtual-1, virtual-2, virtual-3, virtual-4 and 3 more");
  // Two names are within the limit of 4, so all are named, joined by "and" with no count.
  all.resize(2);
  EXPECT_EQ(UnitWords(all, 4), "virtual-1 and virtual-2");
}

}  // namespace
