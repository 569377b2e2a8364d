// rptprog in a real pseudo-terminal, as an xterm shows it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/rptprog_session.h"

namespace {

// Every character of text at (col, row) onwards, in the colours given.
::testing::AssertionResult CellsAre(const PtyTerminal& t, int col, int row,
                                    std::u32string_view text, int fg, int bg,
                                    bool blink = false, bool bold = false) {
  // Columns and rows count from 1, and each char32_t is taken to fill one cell. With "F1  - HELP"
  // at column 23, i = 4 compares the '-' with column 27. The first cell that differs ends the
  // check, and an empty text passes.
  for (size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    TermCell cell = t.CellAt(c, row);
    // Colours are compared as PC colours, not as the terminal's palette numbers, while the failure
    // message prints the raw palette number it found. Reverse has no parameter, so a reversed cell
    // fails even when it would look right.
    if (cell.ch != text[i] || PcColorOf(cell.fg) != fg || PcColorOf(cell.bg) != bg ||
        cell.blink != blink || cell.bold != bold || cell.reverse) {
      return ::testing::AssertionFailure()
             << "at column " << c << " row " << row << ": U+" << std::hex
             << static_cast<uint32_t>(cell.ch) << std::dec << " palette " << cell.fg << " on "
             << cell.bg << (cell.blink ? " blink" : "") << (cell.bold ? " bold" : "")
             << (cell.reverse ? " reverse" : "") << "; want U+" << std::hex
             << static_cast<uint32_t>(text[i]) << std::dec << " PC colour " << fg << " on "
             << bg << (blink ? " blink" : "") << (bold ? " bold" : "")
             << "\nrow: " << t.RowText(row);
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TerminalRestored(const PtyTerminal& t) {
  // Call this after WaitExit: while the program runs, the alternate screen and the hidden cursor
  // are its normal state. Each check returns on its own, so the message names the first thing left
  // behind.
  if (t.alt_screen()) return ::testing::AssertionFailure() << "still on the alternate screen";
  if (!t.cursor_visible()) return ::testing::AssertionFailure() << "cursor left hidden";
  termios now{};
  if (!t.CurrentModes(&now)) return ::testing::AssertionFailure() << "no terminal settings";
  if (!SameModes(now, t.initial_modes())) {
    return ::testing::AssertionFailure()
           << "settings differ: lflag " << std::hex << now.c_lflag << " was "
           << t.initial_modes().c_lflag << ", iflag " << now.c_iflag << " was "
           << t.initial_modes().c_iflag << ", oflag " << now.c_oflag << " was "
           << t.initial_modes().c_oflag;
  }
  return ::testing::AssertionSuccess();
}

// The padding is part of the match: 5 blanks, 21 characters and 10 blanks fill columns 44 to 79.
// Remains of a longer text in that field would make this false. Colours are not looked at;
// CellsAre does that.
bool InvalidKeyShown(const PtyTerminal& t) {
  return t.Text(44, 5, 36) == "     Invalid Key Pressed !          ";
}

// Text only, one line for each row. It is printed when a wait fails, and the Ctrl+C test also
// compares two of these to see that a page came back.
std::string Screen(const PtyTerminal& t) {
  std::string out;
  for (int row = 1; row <= t.rows(); ++row) out += t.RowText(row) + "\n";
  return out;
}

// Each test has its own folder as the program's working directory. A test that needs other
// settings writes HOST.INI there before it calls Start, which writes its default only when there
// is none.
class RptprogTest : public ::testing::Test {
 protected:
  // A UTF-8 locale unless the test says otherwise.
  std::unique_ptr<PtyTerminal> Start(int cols, int rows,
                                     std::vector<std::string> env = {"LC_ALL=C.UTF-8"}) {
    auto t = std::make_unique<PtyTerminal>(cols, rows);
    // Googletest's ASSERT macros need a function returning void, so failures here are only
    // recorded and the caller gets its terminal all the same.
    EXPECT_FALSE(dir_.path().empty());
    // The start-up checks would stop at a serial device this machine lacks.
    if (!std::filesystem::exists(dir_.path() + "/HOST.INI")) {
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before the program starts and can read it.
      std::ofstream(dir_.path() + "/HOST.INI") << "COM1 = virtual\n";
    }
    EXPECT_TRUE(t->Start(RptprogPath(), dir_.path(), env)) << RptprogPath();
    return t;
  }

  // A list passed as env replaces the default as a whole, so a test that sets TERM has to give
  // LC_ALL again. If the menu does not come up in time, the failure is recorded with the screen,
  // and the test goes on.
  std::unique_ptr<PtyTerminal> StartAtMainMenu(int cols = 80, int rows = 25,
                                               std::vector<std::string> env = {"LC_ALL=C.UTF-8"}) {
    auto t = Start(cols, rows, env);
    EXPECT_TRUE(t->WaitUntil([&] { return MainMenuShown(*t); }, kScreenTimeoutMs))
        << Screen(*t);
    return t;
  }

  // A member outlives the terminals, which are locals of the test body, so the folder is removed
  // only after they are gone. Several starts in one test share it.
  TempDir dir_;
};

TEST_F(RptprogTest, MainMenuFrameHeaderMenuAndKeyBar) {
  auto t = StartAtMainMenu();
  ASSERT_TRUE(MainMenuShown(*t));
  // The frame is two header boxes side by side, rows 1 to 6 with the divider at column 40, above
  // one menu box that reaches down to row 21. Corners and junctions are sampled, with a few cells
  // of the straight lines.
  struct Glyph { int col, row; char32_t ch; } frame[] = {
      {1, 1, U'╔'},  {80, 1, U'╗'}, {1, 21, U'╚'}, {80, 21, U'╝'}, {40, 1, U'╦'},
      {1, 6, U'╠'},  {80, 6, U'╣'}, {40, 6, U'╩'}, {40, 3, U'║'},  {1, 12, U'║'},
      {80, 20, U'║'}, {2, 1, U'═'}, {79, 6, U'═'}, {41, 21, U'═'},
  };
  for (const Glyph& g : frame) {
    EXPECT_TRUE(CellsAre(*t, g.col, g.row, std::u32string(1, g.ch), kLightRed, kBlack));
  }
  EXPECT_TRUE(CellsAre(*t, 3, 2, U"KESTRANE Varnello", kWhite, kBlack));
  EXPECT_TRUE(CellsAre(*t, 3, 3, U"Portable Repeater   Model:K4410/11RT", kWhite, kBlack));
  EXPECT_TRUE(CellsAre(*t, 3, 4, U"Repeater Parameter Menu  ", kWhite, kBlack));
  EXPECT_TRUE(CellsAre(*t, 44, 2, U"Select Function Key F1 - F10   ", kLightGray, kBlack));

  const std::u32string_view menu[] = {
      U"F1  - HELP",
      U"F2  - CHANGE/CREATE/VIEW Repeater Codeplug Data",
      U"F3  - GET/SAVE Repeater Codeplug From/To Data File",
      U"F4  - PROGRAM/READ Repeater Data From/To Codeplug",
      U"F5  -", U"F6  -", U"F7  -", U"F8  -", U"F9  -",
      U"F10 - EXIT/Return To Main Menu",
  };
  // The ten lines take rows 10 to 19. Column 22 is checked as well, so the blank before each line
  // must have the normal colours.
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(CellsAre(*t, 22, 10 + i, U" ", kLightGray, kBlack));
    EXPECT_TRUE(CellsAre(*t, 23, 10 + i, menu[i], kLightGray, kBlack));
  }

  // The key bar is three full rows of 80 columns. Its look must come from real colours, black on
  // light grey, because CellsAre turns down the reverse attribute.
  EXPECT_TRUE(CellsAre(*t, 1, 22,
      U"   F1      F2      F3      F4      F5      F6      F7      F8      F9     F10   ",
      kBlack, kLightGray));
  EXPECT_TRUE(CellsAre(*t, 1, 23,
      U"  HELP   CHANGE   GET     READ                                          RETURN  ",
      kBlack, kLightGray));
  EXPECT_TRUE(CellsAre(*t, 1, 24,
      U"          VIEW    SAVE    PROG                                          TO MAIN ",
      kBlack, kLightGray));
  EXPECT_FALSE(t->cursor_visible());
  EXPECT_TRUE(t->alt_screen());
}

// With KEYS = esc-digit, Esc and then 1 from the real terminal are F1: the
// help page comes up, typed as two keys or arriving in one go.
TEST_F(RptprogTest, WithKeysEscDigitEscAndOneBringUpTheHelp) {
  std::filesystem::copy_file(BuildDir() + "/ZN4HELP.DTA", dir_.path() + "/ZN4HELP.DTA");
  // Start leaves this file alone, so the COM1 line it would have written has to be here too.
  std::ofstream(dir_.path() + "/HOST.INI") << "COM1 = virtual\nKEYS = esc-digit\n";
  // The literal is split on purpose: a hex escape takes every hex digit that follows, so "\x1b1"
  // would be read as one escape, not as Esc and then a 1.
  const std::vector<std::vector<std::string>> writes = {{"\x1b", "1"}, {"\x1b" "1"}};
  for (const std::vector<std::string>& w : writes) {
    SCOPED_TRACE(w.size());
    auto t = StartAtMainMenu();
    for (const std::string& bytes : w) t->SendBytes(bytes);
    EXPECT_TRUE(t->WaitUntil([&] { return t->Text(3, 4, 13) == "VNL Help Menu"; },
                             kScreenTimeoutMs))
        << Screen(*t);
  }
}

TEST_F(RptprogTest, F5IsRefusedWithTheInvalidKeyMessageAndABeep) {
  auto t = StartAtMainMenu();
  // Both counts are taken before the key is pressed, so that what drawing the menu cost is left
  // out of the comparison below.
  int bells = t->bells();
  size_t bytes = t->bytes_received();
  t->PressFunctionKey(5);
  ASSERT_TRUE(t->WaitUntil([&] { return InvalidKeyShown(*t); }, kScreenTimeoutMs))
      << Screen(*t);
  EXPECT_TRUE(CellsAre(*t, 44, 5, U"     Invalid Key Pressed !          ", kLightGray, kBlack));
  EXPECT_GT(t->bells(), bells);
  // Only what changed is sent: the bell and one 36-character text.
  EXPECT_LT(t->bytes_received() - bytes, 200u);
  EXPECT_TRUE(MainMenuShown(*t));
}

TEST_F(RptprogTest, F10ThenEscBlanksThePromptAndTheMenuWaitsAgain) {
  auto t = StartAtMainMenu();
  t->PressFunctionKey(10);
  ASSERT_TRUE(t->WaitUntil([&] { return ExitPromptShown(*t); }, kScreenTimeoutMs)) << Screen(*t);
  EXPECT_TRUE(CellsAre(*t, 42, 3, U"   Save Repeater codeplug data now   ", kWhite, kBlack));
  EXPECT_TRUE(CellsAre(*t, 42, 4, U"    ...  or it will be lost  !       ", kWhite, kBlack));
  EXPECT_TRUE(CellsAre(*t, 42, 5, U"      F2-EXIT      F10-ABORT EXIT    ", kWhite, kBlack));

  t->PressKey(VTERM_KEY_ESCAPE);
  const std::string blank(37, ' ');
  // All three rows must be blank at the same moment, since a wait can look at a screen that is
  // only half redrawn. The field is 37 columns wide, 42 to 78, inside the frame.
  auto blanked = [&] {
    return t->Text(42, 3, 37) == blank && t->Text(42, 4, 37) == blank &&
           t->Text(42, 5, 37) == blank;
  };
  ASSERT_TRUE(t->WaitUntil(blanked, kScreenTimeoutMs)) << Screen(*t);
  // MainMenuShown does not look at the prompt's field, so it cannot tell that the prompt has gone.
  // The wait above does that, and this one shows that the rest of the menu stayed.
  EXPECT_TRUE(t->WaitUntil([&] { return MainMenuShown(*t); }, kScreenTimeoutMs));
  EXPECT_TRUE(t->running());

  // Waiting again: a refused key is answered as before.
  t->PressFunctionKey(5);
  EXPECT_TRUE(t->WaitUntil([&] { return InvalidKeyShown(*t); }, kScreenTimeoutMs))
      << Screen(*t);
}

TEST_F(RptprogTest, F10ThenF2EndsWithStatusZeroAndTheTerminalAsItWas) {
  auto t = StartAtMainMenu();
  termios during{};
  ASSERT_TRUE(t->CurrentModes(&during));
  // Without this, TerminalRestored could pass for a program that never changed the terminal's
  // settings.
  ASSERT_FALSE(SameModes(during, t->initial_modes())) << "the program has its own modes";

  t->PressFunctionKey(10);
  ASSERT_TRUE(t->WaitUntil([&] { return ExitPromptShown(*t); }, kScreenTimeoutMs)) << Screen(*t);
  t->PressFunctionKey(2);
  ASSERT_TRUE(t->WaitExit(kScreenTimeoutMs)) << Screen(*t);
  // WEXITSTATUS means something only after a normal exit, so a death by signal stops the test here
  // and prints the raw status.
  ASSERT_TRUE(WIFEXITED(t->status())) << t->status();
  EXPECT_EQ(WEXITSTATUS(t->status()), 0);
  EXPECT_TRUE(TerminalRestored(*t));
}

struct SignalCase {
  const char* name;
  int sig;
  bool from_keyboard;  // Ctrl+C typed, so the terminal raises it
};

// The case by its name in test listings, not by its bytes, which hold a
// pointer that changes from build to build.
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class RptprogSignalTest : public RptprogTest,
                          public ::testing::WithParamInterface<SignalCase> {};

TEST_P(RptprogSignalTest, EndsByTheSignalWithTheTerminalRestored) {
  const SignalCase& c = GetParam();
  auto t = StartAtMainMenu();
  // Shows that there is something to restore: a program still on the normal screen would pass part
  // of the final check without doing anything.
  ASSERT_TRUE(t->alt_screen());
  if (c.from_keyboard) {
    t->TypeChar(U'c', VTERM_MOD_CTRL);
  } else {
    t->Signal(c.sig);
  }
  ASSERT_TRUE(t->WaitExit(kScreenTimeoutMs)) << Screen(*t);
  // The process must die of the signal itself. Catching it, tidying up and calling exit would give
  // the parent an ordinary status and fail here, so the terminal has to be put back before the
  // signal takes effect.
  ASSERT_TRUE(WIFSIGNALED(t->status())) << "status " << t->status();
  EXPECT_EQ(WTERMSIG(t->status()), c.sig);
  EXPECT_TRUE(TerminalRestored(*t));
}

// The name field becomes the last part of the test's name, as in .../SIGTERM. Googletest wants
// these unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    WaysOut, RptprogSignalTest,
    ::testing::Values(SignalCase{"SIGTERM", SIGTERM, false}, SignalCase{"SIGHUP", SIGHUP, false},
                      SignalCase{"Crash", SIGSEGV, false}),
    [](const ::testing::TestParamInfo<SignalCase>& p) { return std::string(p.param.name); });

// Ctrl+C ends nothing by itself: it asks the exit question wherever the
// program is.
TEST_F(RptprogTest, CtrlCAsksAndF10GoesBackToWhereItWas) {
  auto t = StartAtMainMenu();
  t->PressFunctionKey(2);  // the Change/Create/View page
  // The page is whole once its key bar has been drawn after its last line.
  ASSERT_TRUE(t->WaitUntil(
      [&] {
        return t->ScreenContains("F10 - EXIT/Return to Repeater Parameter Menu") &&
               t->RowText(24).find("MENU     MENU") != std::string::npos &&
               t->RowText(24).find("TO REP") != std::string::npos &&
               t->Text(44, 2, 10) == "Select Fun";
      },
      kScreenTimeoutMs))
      << Screen(*t);
  // Taken only once the page is whole: a character still to be drawn would be absent from this
  // copy, and the comparison after F10 would then never come true.
  const std::string before = Screen(*t);
  t->TypeChar(U'c', VTERM_MOD_CTRL);
  ASSERT_TRUE(t->WaitUntil([&] { return ExitPromptShown(*t); }, kScreenTimeoutMs)) << Screen(*t);
  EXPECT_TRUE(t->running());
  t->PressFunctionKey(10);
  ASSERT_TRUE(t->WaitUntil([&] { return Screen(*t) == before; }, kScreenTimeoutMs))
      << Screen(*t) << "\nwas:\n" << before;
  EXPECT_TRUE(t->running());
}

TEST_F(RptprogTest, CtrlCThenF2EndsWithStatusZeroAndTheTerminalAsItWas) {
  auto t = StartAtMainMenu();
  t->TypeChar(U'c', VTERM_MOD_CTRL);
  ASSERT_TRUE(t->WaitUntil([&] { return ExitPromptShown(*t); }, kScreenTimeoutMs)) << Screen(*t);
  t->PressFunctionKey(2);
  ASSERT_TRUE(t->WaitExit(kScreenTimeoutMs)) << Screen(*t);
  // A normal exit, not a death by SIGINT: the typed Ctrl+C only brought up the question, and F2
  // answered it.
  ASSERT_TRUE(WIFEXITED(t->status())) << t->status();
  EXPECT_EQ(WEXITSTATUS(t->status()), 0);
  EXPECT_TRUE(TerminalRestored(*t));
}

TEST_F(RptprogTest, CtrlCLeavesFromTheSizeMessage) {
  auto t = Start(60, 20);
  ASSERT_TRUE(t->WaitUntil([&] { return t->ScreenContains("Ctrl+C to leave"); }, kScreenTimeoutMs))
      << Screen(*t);
  // One key is enough here. No exit question is waited for and no F2 follows, unlike Ctrl+C at the
  // menu.
  t->TypeChar(U'c', VTERM_MOD_CTRL);
  ASSERT_TRUE(t->WaitExit(kScreenTimeoutMs)) << Screen(*t);
  ASSERT_TRUE(WIFEXITED(t->status())) << t->status();
  EXPECT_EQ(WEXITSTATUS(t->status()), 0);
  EXPECT_TRUE(TerminalRestored(*t));
}

TEST_F(RptprogTest, ALargerWindowShowsTheScreenAtTheTopLeft) {
  auto t = StartAtMainMenu(100, 30);
  // The corners stand at the same coordinates as in an 80 x 25 window. Were the screen centred in
  // 100 columns, the left corner would be at column 11.
  EXPECT_TRUE(CellsAre(*t, 1, 1, U"╔", kLightRed, kBlack));
  EXPECT_TRUE(CellsAre(*t, 80, 21, U"╝", kLightRed, kBlack));
  EXPECT_TRUE(CellsAre(*t, 1, 22, U"   F1      F2", kBlack, kLightGray));
  // Outside the 80 x 25 screen: blank, black.
  EXPECT_TRUE(CellsAre(*t, 81, 1, std::u32string(20, U' '), kLightGray, kBlack));
  EXPECT_TRUE(CellsAre(*t, 1, 30, std::u32string(100, U' '), kLightGray, kBlack));
}

TEST_F(RptprogTest, ASmallWindowAsksForALargerOneAndTheMenuFollowsTheResize) {
  auto t = Start(60, 20);
  ASSERT_TRUE(t->WaitUntil([&] { return t->ScreenContains("80 x 24"); }, kScreenTimeoutMs))
      << Screen(*t);
  // The message must stand alone: a cut-off part of the menu's header or frame would show up here.
  EXPECT_FALSE(t->ScreenContains("KESTRANE")) << Screen(*t);
  EXPECT_FALSE(t->ScreenContains("╔")) << Screen(*t);
  EXPECT_FALSE(t->cursor_visible());

  t->Resize(80, 25);
  ASSERT_TRUE(t->WaitUntil([&] { return MainMenuShown(*t); }, kScreenTimeoutMs)) << Screen(*t);
  EXPECT_FALSE(t->ScreenContains("80 x 24")) << Screen(*t);
  EXPECT_TRUE(CellsAre(*t, 1, 1, U"╔", kLightRed, kBlack));
  EXPECT_TRUE(CellsAre(*t, 80, 21, U"╝", kLightRed, kBlack));
  EXPECT_TRUE(CellsAre(*t, 44, 2, U"Select Function Key F1 - F10   ", kLightGray, kBlack));
}

TEST_F(RptprogTest, ShrinkingAndGrowingWhileRunningRedrawsCleanly) {
  auto t = StartAtMainMenu();
  // Only the width is too small, as 25 rows would do, so one short dimension must be enough to
  // bring up the size message. Waiting for it before F5 makes sure the program has noticed the new
  // size.
  t->Resize(70, 25);
  ASSERT_TRUE(t->WaitUntil([&] { return t->ScreenContains("80 x 24"); }, kScreenTimeoutMs))
      << Screen(*t);
  EXPECT_FALSE(t->ScreenContains("KESTRANE")) << Screen(*t);

  // What is drawn meanwhile shows once the window is large enough again.
  t->PressFunctionKey(5);
  t->Resize(80, 25);
  ASSERT_TRUE(t->WaitUntil([&] { return InvalidKeyShown(*t); }, kScreenTimeoutMs))
      << Screen(*t);
  EXPECT_TRUE(MainMenuShown(*t)) << Screen(*t);
  EXPECT_FALSE(t->ScreenContains("80 x 24")) << Screen(*t);
  EXPECT_TRUE(CellsAre(*t, 1, 21, U"╚", kLightRed, kBlack));
}

TEST_F(RptprogTest, AWindowOf24RowsShowsTheMenuAndANoticeInPlaceOfRow24) {
  // A device that is no serial line: the bus says so on the notice line,
  // and sends it nothing.
  std::ofstream(dir_.path() + "/HOST.INI") << "COM1 = /dev/null\n";
  // StartAtMainMenu already needs the third line of the key bar on row 24, so the full menu fits
  // in 24 rows until a notice takes that row.
  auto t = StartAtMainMenu(80, 24);
  EXPECT_FALSE(t->ScreenContains("80 x 24")) << Screen(*t);
  EXPECT_TRUE(CellsAre(*t, 1, 1, U"╔", kLightRed, kBlack));
  EXPECT_TRUE(CellsAre(*t, 1, 21, U"╚", kLightRed, kBlack));
  EXPECT_TRUE(CellsAre(*t, 1, 22, U"   F1      F2", kBlack, kLightGray));

  // Each key waits for the screen the one before it leads to; F3 sent too early would be taken by
  // the main menu, where it means something else.
  t->PressFunctionKey(4);
  ASSERT_TRUE(t->WaitUntil([&] { return t->ScreenContains("F3  -  READ Data"); }, kScreenTimeoutMs))
      << Screen(*t);
  t->PressFunctionKey(3);
  ASSERT_TRUE(t->WaitUntil([&] { return t->RowText(24).find("COM1 = /dev/null") != std::string::npos; },
                           kScreenTimeoutMs))
      << Screen(*t);
  EXPECT_TRUE(t->RowText(24).find("COM1 = /dev/null: not a serial device") != std::string::npos)
      << Screen(*t);
  EXPECT_TRUE(t->ScreenContains("Press Any Key to Return to Menu")) << Screen(*t);
  EXPECT_FALSE(t->ScreenContains("Serial Bus Failure")) << Screen(*t);
  EXPECT_TRUE(CellsAre(*t, 1, 21, U"╚", kLightRed, kBlack));

  // After the failure, the notice that the codeplug in memory was kept.
  t->TypeChar(U' ');
  ASSERT_TRUE(t->WaitUntil([&] { return t->RowText(24).find("in memory was kept") != std::string::npos; },
                           kScreenTimeoutMs))
      << Screen(*t);

  // Once the notice line is blank again, row 24 is back.
  t->TypeChar(U' ');
  ASSERT_TRUE(t->WaitUntil(
      [&] {
        // A row that was merely blanked has no "COM1" either, so the key bar's light grey
        // background is asked for too.
        return t->RowText(24).find("COM1") == std::string::npos &&
               PcColorOf(t->CellAt(1, 24).bg) == kLightGray;
      },
      kScreenTimeoutMs))
      << Screen(*t);
  EXPECT_TRUE(t->ScreenContains("Program/Read Codeplug Menu")) << Screen(*t);
  EXPECT_TRUE(CellsAre(*t, 1, 23, U"  HELP", kBlack, kLightGray)) << Screen(*t);
}

class RptprogLeaveTest : public RptprogTest, public ::testing::WithParamInterface<int> {};

// 0: Esc, else the function key.
TEST_P(RptprogLeaveTest, TheSizeMessageSaysHowToLeaveAndItsKeysDo) {
  auto t = Start(60, 20);
  ASSERT_TRUE(t->WaitUntil([&] { return t->ScreenContains("Ctrl+C to leave"); },
                           kScreenTimeoutMs))
      << Screen(*t);
  if (GetParam() == 0) {
    t->PressKey(VTERM_KEY_ESCAPE);
  } else {
    t->PressFunctionKey(GetParam());
  }
  // A single key ends the program. At the main menu F10 would only bring up the exit question.
  ASSERT_TRUE(t->WaitExit(kScreenTimeoutMs)) << Screen(*t);
  ASSERT_TRUE(WIFEXITED(t->status())) << t->status();
  EXPECT_EQ(WEXITSTATUS(t->status()), 0);
  EXPECT_TRUE(TerminalRestored(*t));
}

INSTANTIATE_TEST_SUITE_P(Keys, RptprogLeaveTest, ::testing::Values(0, 10),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return p.param == 0 ? std::string("Esc") : "F" + std::to_string(p.param);
                         });

TEST_F(RptprogTest, ATerminalThatCannotPlaceItsCursorIsRefused) {
  // Start is used instead of StartAtMainMenu because the menu never comes up on this terminal. The
  // refusal is still on the emulated screen after the exit, so the text can be checked then.
  auto t = Start(80, 25, {"TERM=dumb", "LC_ALL=C.UTF-8"});
  ASSERT_TRUE(t->WaitExit(kScreenTimeoutMs)) << Screen(*t);
  ASSERT_TRUE(WIFEXITED(t->status())) << t->status();
  EXPECT_EQ(WEXITSTATUS(t->status()), 1);
  EXPECT_TRUE(t->ScreenContains("cannot move its cursor")) << Screen(*t);
  EXPECT_FALSE(t->ScreenContains("KESTRANE")) << Screen(*t);
}

TEST_F(RptprogTest, AnEightColourTerminalShowsBrightColoursAsBold) {
  // The Linux console's entry: 8 colours, 64 pairs.
  auto t = StartAtMainMenu(80, 25, {"TERM=linux", "LC_ALL=C.UTF-8"});
  // In the PC palette a bright colour is its dark one plus 8: light red 12 is red 4, and white 15
  // is light grey 7. With 8 colours the program sends the dark one and bold stands for the 8;
  // colours below 8 stay without bold.
  EXPECT_TRUE(CellsAre(*t, 1, 1, U"╔═", kRed, kBlack, false, true));
  EXPECT_TRUE(CellsAre(*t, 3, 2, U"KESTRANE Varnello", kLightGray, kBlack, false, true));
  EXPECT_TRUE(CellsAre(*t, 23, 10, U"F1  - HELP", kLightGray, kBlack));
  EXPECT_TRUE(CellsAre(*t, 1, 23, U"  HELP   CHANGE", kBlack, kLightGray));
}

TEST_F(RptprogTest, FrameGlyphsDrawUnderTheCLocaleToo) {
  auto t = StartAtMainMenu(80, 25, {"LC_ALL=C"});
  // The cells are compared as the terminal shows them, so the frame must come out as real line
  // characters although the C locale promises no more than ASCII.
  EXPECT_TRUE(CellsAre(*t, 1, 1, U"╔═", kLightRed, kBlack));
  EXPECT_TRUE(CellsAre(*t, 40, 6, U"╩", kLightRed, kBlack));
}

}  // namespace
