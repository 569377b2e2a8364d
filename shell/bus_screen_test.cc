#include "shell/bus_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "bus/bus_requests.h"
#include "bus/bus_result.h"
#include "bus/bus_test_fixture.h"
#include "console/keyboard.h"
#include "shell/shell_test_tables.h"
#include "shell/messages.h"
#include "tests/harness/test_platform.h"

namespace {

using namespace shell_test;

constexpr std::string_view kProgKeyLine = kKeyLine;
constexpr std::string_view kAlignKeyLine = "Press Any Key To Continue           ";
constexpr std::string_view kBlank37 = "                                     ";

// rptalign's form: its own key line, the alert blanked after the key, and a
// prompt kind 0 that blanks 37 columns from column 42.
constexpr std::array<Prompt, 1> kAlignPrompts = {{
    {true, false, 42, false, {kBlank37, kBlank37, kBlank37}, false},
}};

ShellTables AlignTables() {
  ShellTables t = kTables;
  t.prompts = kAlignPrompts;
  t.bus_result_key_line = kAlignKeyLine;
  t.bus_result_clears_alert = true;
  return t;
}

struct BusResultTest : ::testing::Test {
  // Shows the code with one key pressed; true when it returned.
  bool Show(Shell& sh, int16_t code) {
    tp.terminal.Press({F(10)});
    return RunScript([&] { ShowBusResult(sh, code); });
  }
  TestPlatform tp;
  Platform& p = tp.p;
  Shell prog{&tp.p, &kTables, {}};
  ShellTables align_tables = AlignTables();
  Shell align{&tp.p, &align_tables, {}};
};

TEST_F(BusResultTest, FailureBlinksAtTheAlertAndLeavesTheKey) {
  WriteAt(prog, "Press F2 to program repeater   ", 44, 3, true, false);
  ASSERT_TRUE(Show(prog, 8));
  EXPECT_EQ(Text(p, 44, 5, 36), "Serial Bus Failure. Power fault.    ");
  EXPECT_EQ(AttrAt(p, 44, 5), Attr(kWhite, kBlack, true));
  EXPECT_EQ(Text(p, 44, 2, 36), kProgKeyLine);
  EXPECT_EQ(AttrAt(p, 44, 2), Attr(kLightGray, kBlack));
  EXPECT_EQ(Text(p, 44, 3, 31), std::string(31, ' '));  // prompt kind 0 first
  // The key is still there for the menu.
  ASSERT_EQ(p.keyboard.buffer.size(), 2u);
  EXPECT_EQ(p.keyboard.buffer[1], kScanF10);
}

TEST_F(BusResultTest, WaitsUntilAKeyComes) {
  EXPECT_FALSE(RunScript([&] { ShowBusResult(prog, 5); }));
  EXPECT_EQ(Text(p, 44, 5, 36), "Serial Bus Failure. Bus timeout.    ");
}

TEST_F(BusResultTest, EveryFailureCodeInBothForms) {
  for (int c : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1}) {
    auto code = static_cast<int16_t>(c);
    for (Shell* sh : {&prog, &align}) {
      ClearScreen(p.screen);
      p.keyboard.buffer.clear();
      ASSERT_TRUE(Show(*sh, code));
      bool is_align = sh == &align;
      EXPECT_EQ(Text(p, 44, 2, 36), is_align ? kAlignKeyLine : kProgKeyLine) << code;
      EXPECT_EQ(Text(p, 44, 5, 36), is_align ? std::string(36, ' ') : std::string(BusResultMessage(code)))
          << code;
      EXPECT_EQ(p.keyboard.buffer.size(), 2u);
    }
  }
}

TEST_F(BusResultTest, AlignFormBlanksTheAlertAfterTheKey) {
  WriteAt(align, "Accessing Serial Bus.", 44, 5, false, false);
  ASSERT_TRUE(Show(align, 5));
  EXPECT_EQ(Text(p, 44, 5, 36), std::string(36, ' '));
  EXPECT_EQ(AttrAt(p, 44, 5), Attr(kLightGray, kBlack));
  EXPECT_EQ(Text(p, 42, 3, 37), kBlank37);
  EXPECT_EQ(Text(p, 44, 2, 36), kAlignKeyLine);
}

TEST_F(BusResultTest, CodeZeroIsANoticeCentredOnRow25) {
  ASSERT_TRUE(Show(prog, 0));
  EXPECT_EQ(Text(p, 22, 25, 36), "Programming Complete                ");
  EXPECT_EQ(Text(p, 1, 25, 21), std::string(21, ' '));
  EXPECT_EQ(AttrAt(p, 22, 25), Attr(kWhite, kBlack));
  EXPECT_EQ(Text(p, 44, 5, 36), std::string(36, ' '));
  EXPECT_EQ(Text(p, 44, 2, 36), kProgKeyLine);
  EXPECT_EQ(p.keyboard.buffer.size(), 2u);
}

// A notice from the ports comes to row 25 at the end of the request.
TEST(BusDriverTest, PortNoticesReachTheNoticeLine) {
  BusFixture bus;
  Shell sh{&bus.p, &kTables, {}};
  ShellBusReport screen(sh);
  bus.report = &screen;
  bus.p.host.com[0] = "virtual:cdc-acm";
  bus.Open();
  EXPECT_NE(Text(bus.p, 1, 25, 0).find("COM1 = virtual:cdc-acm: cdc-acm adapter, no collision"),
            std::string::npos);
  EXPECT_EQ(screen.drawn_notices.size(), 1u);
}

// A line that cannot be used: its reason stands on the notice line with the
// key line until a key, which is left for the menu; no alert, and the
// reason is not kept to be shown again.
TEST(BusDriverTest, ARefusedLineHoldsItsReasonOnTheNoticeLineUntilAKey) {
  TestPlatform tp;
  Shell sh{&tp.p, &kTables, {}};
  ShellBusReport screen(sh);
  BusVariables bus;
  bus.port = 0x0101;
  bus.report = &screen;
  tp.p.host.com[0] = "/nonexistent/ttyRPT";
  tp.terminal.Press({Ch(' ')});
  bool usable = true;
  ASSERT_TRUE(RunScript([&] { usable = BusOpen(tp.p, bus); }));
  EXPECT_FALSE(usable);
  EXPECT_NE(Text(tp.p, 1, 25, 0).find("COM1 = /nonexistent/ttyRPT: no such device"),
            std::string::npos);
  EXPECT_EQ(Text(tp.p, 44, 2, 36), kProgKeyLine);
  EXPECT_EQ(Text(tp.p, 44, 5, 36), std::string(36, ' '));
  EXPECT_EQ(tp.p.keyboard.buffer.size(), 1u);
  EXPECT_TRUE(screen.drawn_notices.empty());
}

// The screen after ShowSerialWarnings with one warning and the keys; true
// when it returned.
bool WarningWithKeys(TestPlatform& tp, std::initializer_list<Key> keys) {
  Shell sh{&tp.p, &kTables, {}};
  tp.p.serial.warnings = {"repeater.mem: cannot write: read-only"};
  tp.terminal.Press(keys);
  return RunScript([&] { ShowSerialWarnings(sh); });
}

TEST(SerialWarningsTest, CtrlCAtAWarningAsksTheExitQuestionAndTheWarningStillWaits) {
  constexpr std::string_view kQuestion = kPrompts[2].rows[2];
  TestPlatform asked;
  EXPECT_FALSE(WarningWithKeys(asked, {Ch('\x03')}));
  EXPECT_EQ(Text(asked.p, 42, 5, 37), kQuestion);
  for (Key back : {F(10), kEsc}) {
    TestPlatform waits;
    EXPECT_FALSE(WarningWithKeys(waits, {Ch('\x03'), back}));
    EXPECT_NE(Text(waits.p, 42, 5, 37), kQuestion);
    EXPECT_NE(Text(waits.p, 1, 25, 80).find("repeater.mem: cannot write: read-only - press a key"),
              std::string::npos)
        << Dump(waits.p);
    TestPlatform done;
    EXPECT_TRUE(WarningWithKeys(done, {Ch('\x03'), back, Ch(' ')}));
    EXPECT_EQ(Text(done.p, 1, 25, 80), std::string(80, ' '));
  }
}

}  // namespace

// The bus never presents the screen itself; the program's report does when
// the bus waits, as often as a busy program presents it anyway.
TEST(ShellBusReportWaiting, BringsTheScreenUpToDateAtMostEveryInterval) {
  TestPlatform tp;
  Shell sh{&tp.p, &shell_test::kTables, {}};
  ShellBusReport report(sh);
  BusReport& bus_side = report;
  WriteAt(sh, "1", 1, 1, false, false);
  bus_side.Waiting();
  EXPECT_EQ(tp.terminal.presents, 1);
  WriteAt(sh, "2", 1, 1, false, false);
  bus_side.Waiting();
  EXPECT_EQ(tp.terminal.presents, 1);  // too soon after the last
  tp.clock.Advance(kPresentIntervalUs);
  bus_side.Waiting();
  EXPECT_EQ(tp.terminal.presents, 2);
  bus_side.Waiting();
  tp.clock.Advance(kPresentIntervalUs);
  bus_side.Waiting();
  EXPECT_EQ(tp.terminal.presents, 2);  // nothing changed
}
