/*
 * Runs the message routines on a test platform and reads back what landed on its screen:
 * characters through Text and CharAt, colours through AttrAt. Fixture tests get a fresh platform
 * and shell each, so tone counts start from zero, and within one test later calls draw over
 * earlier ones, which several tests rely on. Keys are queued before the call that reads them.
 * FitNotice needs no screen and is tested without the fixture.
 */
#include "shell/messages.h"

#include <gtest/gtest.h>

#include "shell/shell_test_tables.h"
#include "shell/keys.h"
#include "tests/harness/test_platform.h"

namespace {

using namespace shell_test;

// The shell points into tp and p refers to it, so tp must stay the first member.
struct MessagesTest : ::testing::Test {
  TestPlatform tp;
  Shell sh{&tp.p, &kTables, {}};
  Platform& p = tp.p;
};

TEST_F(MessagesTest, WriteAtStyles) {
  // The last case expects light grey although the style asks for a white background, because that
  // is how it shows on the screen.
  struct Case { bool bright, inverse; uint8_t attr; } cases[] = {
      {false, false, Attr(kLightGray, kBlack)},
      {true, false, Attr(kWhite, kBlack)},
      {false, true, Attr(kBlack, kLightGray)},
      {true, true, Attr(kBlue, kLightGray)},
  };
  for (const Case& c : cases) {
    WriteAt(sh, "Hi", 10, 7, c.bright, c.inverse);
    EXPECT_EQ(Text(p, 10, 7, 2), "Hi");
    // Column 11 is the second character, so the style must reach past the first cell.
    EXPECT_EQ(AttrAt(p, 11, 7), c.attr);
    EXPECT_EQ(p.screen.text_attr, c.attr);  // the style's colours stay set
  }
}

TEST_F(MessagesTest, TextsAreCutTo79Characters) {
  WriteAt(sh, std::string(100, 'x'), 10, 7, false, false);
  // Columns 10 to 80 take 71 characters and the other 8 wrap onto row 8; the ninth cell there must
  // still be blank.
  EXPECT_EQ(Text(p, 10, 7, 71), std::string(71, 'x'));
  EXPECT_EQ(Text(p, 1, 8, 9), "xxxxxxxx ");  // wrapped, and nothing past the 79th
}

TEST_F(MessagesTest, AlertBlinksAtColumn44Row5AndParksTheCursor) {
  ShowAlert(sh, "No help file found-ZN4HELP.DTA");
  EXPECT_EQ(Text(p, 44, 5, 30), "No help file found-ZN4HELP.DTA");
  EXPECT_EQ(AttrAt(p, 44, 5), Attr(kWhite, kBlack, true));
  EXPECT_EQ(p.screen.text_attr, Attr(kLightGray, kBlack));
  EXPECT_EQ(p.screen.cursor_col, 1);
  EXPECT_EQ(p.screen.cursor_row, 1);
}

TEST_F(MessagesTest, InputErrorCoversAnAlertWithoutBlinkAndBeeps) {
  // This alert is 30 characters long, so the 36 of the error message must replace its text and its
  // blink completely.
  ShowAlert(sh, "No help file found-ZN4HELP.DTA");
  uint64_t before = p.clock->NowMicros();
  ShowInputError(sh, kErrInvalidKey);
  EXPECT_EQ(Text(p, 44, 5, 36), "     Invalid Key Pressed !          ");
  // Looks at each cell the message covers, 44 to 79, because a leftover blink shows only in the
  // attribute.
  for (int col = 44; col <= 79; ++col) EXPECT_EQ(AttrAt(p, col, 5), Attr(kLightGray, kBlack)) << col;
  EXPECT_EQ(p.tones_started, 1);
  // A frequency of 0 means that the tone was stopped again.
  EXPECT_EQ(p.tone_hz, 0);
  EXPECT_GE(p.clock->NowMicros() - before, 100000u);
  EXPECT_FALSE(CursorVisible(p.screen));
}

TEST_F(MessagesTest, InputErrorMessagesAre36Characters) {
  // Code 7 is left out because it has no message; the next test covers it.
  for (int16_t code : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{3}, int16_t{4}, int16_t{5}, int16_t{6}, int16_t{8}}) EXPECT_EQ(InputErrorMessage(InputErrorCode{code}).size(), 36u) << code;
}

TEST_F(MessagesTest, InputErrorWithoutMessageOnlyBeeps) {
  // One code in the gap between 6 and 8, one past the end and one below zero.
  for (int16_t code : {int16_t{7}, int16_t{9}, int16_t{-1}}) {
    ShowInputError(sh, InputErrorCode{code});
    EXPECT_EQ(Text(p, 44, 5, 36), std::string(36, ' '));
  }
  EXPECT_EQ(p.tones_started, 3);
}

TEST_F(MessagesTest, LongAlertRunsOntoRowSix) {
  ShowAlert(sh, "Unable to read installation file. Please reinstall program.");
  // Row 5 has 37 cells from column 44 to 80; the rest goes on at column 1 of row 6.
  EXPECT_EQ(Text(p, 44, 5, 37), "Unable to read installation file. Ple");
  EXPECT_EQ(Text(p, 1, 6, 22), "ase reinstall program.");
}

TEST_F(MessagesTest, NoticeIsCentredOnRow25) {
  // An odd length starts one column further right: 36 / 2 is 18 and gives 22, 35 / 2 is 17 and
  // gives 23. Each notice is drawn over the last, so the single character after the 79 also proves
  // that the row is blanked first.
  struct Case { size_t len; int col; } cases[] = {{36, 22}, {35, 23}, {79, 1}, {1, 40}};
  for (const Case& c : cases) {
    ShowNotice(sh, std::string(c.len, 'N'));
    EXPECT_EQ(CharAt(p, c.col, 25), 'N') << c.len;
    // A notice of 79 starts in column 1 and has no cell to its left.
    if (c.col > 1) {
      EXPECT_EQ(CharAt(p, c.col - 1, 25), ' ') << c.len;
    }
    EXPECT_EQ(CharAt(p, c.col + static_cast<int>(c.len) - 1, 25), 'N');
    EXPECT_EQ(AttrAt(p, c.col, 25), Attr(kWhite, kBlack));
  }
  EXPECT_EQ(p.screen.cursor_row, 1);
}

TEST(FitNoticeTest, ALongNoticeLosesItsMiddleNeverItsStartOrReason) {
  // 17 + 60 + 8 = 85 characters, too long for either room below, so the path has to be cut.
  const std::string path = "/home/tech/bench/" + std::string(60, 'd') + "/ttyUSB0";
  struct Case {
    std::string text;
    size_t room;
    std::string fitted;
  } cases[] = {
      {"COM1 = /dev/ttyUSB0: no such device", 79, "COM1 = /dev/ttyUSB0: no such device"},
      {std::string(79, 'a'), 79, std::string(79, 'a')},
      {std::string(20, 'a') + std::string(60, 'b'), 79, std::string(20, 'a') + "..." + std::string(56, 'b')},
      {"COM1 = " + path + ": no such device", 79,
       "COM1 = /home/tech/bench/..." + std::string(28, 'd') + "/ttyUSB0: no such device"},
      {"COM2 = " + path + ": not permitted", 65,
       "COM2 = /home/tech/be..." + std::string(19, 'd') + "/ttyUSB0: not permitted"},
      // A reason too long to leave the path room: the plain middle cut.
      {"COM1 = /dev/ttyUSB0: " + std::string(80, 'r'), 79, "COM1 = /dev/ttyUSB0:..." + std::string(56, 'r')},
      {std::string(30, 'x'), 10, std::string(10, 'x')},  // no room for a cut: the start
  };
  for (const Case& c : cases) {
    const std::string fitted = FitNotice(c.text, c.room);
    EXPECT_EQ(fitted, c.fitted) << c.text;
    // Checked apart from the text, so that an expected value typed too long would fail as well.
    EXPECT_LE(fitted.size(), c.room);
  }
}

TEST_F(MessagesTest, ALongNoticeKeepsItsReasonOnRow25) {
  const std::string notice = "COM1 = /home/tech/" + std::string(70, 'd') + "/ttyUSB0: no such device";
  ShowNotice(sh, notice);
  // The fitted notice fills columns 1 to 79, and column 80 keeps the blank.
  EXPECT_EQ(Text(p, 1, 25, 80), FitNotice(notice, 79) + " ");
  EXPECT_EQ(Text(p, 1, 25, 7), "COM1 = ");
  // The last 24 of 79 characters start at column 56.
  EXPECT_EQ(Text(p, 56, 25, 24), "/ttyUSB0: no such device");
}

TEST_F(MessagesTest, PromptKindsWriteTheirRows) {
  ShowPrompt(sh, kExitPrompt);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Text(p, 42, 3 + i, 37), kPrompts[2].rows[static_cast<size_t>(i)]) << i;
  // Column 78 is the last cell of a row of 37 that starts at 42.
  EXPECT_EQ(AttrAt(p, 78, 5), Attr(kWhite, kBlack));
  EXPECT_FALSE(CursorVisible(p.screen));

  // Drawn over the exit prompt on purpose: the row keeps its first 2 characters, in columns 42 and
  // 43, and those from index 33 on, in columns 75 to 78.
  ShowPrompt(sh, kClearPrompt);  // blanks columns 44 to 74 only
  const std::string_view row = kPrompts[2].rows[0];
  EXPECT_EQ(Text(p, 42, 3, 37),
            std::string(row.substr(0, 2)) + std::string(31, ' ') + std::string(row.substr(33)));

  ShowPrompt(sh, kAskPrompt);
  EXPECT_EQ(Text(p, 44, 3, 31), "Press F2 to go on              ");
  EXPECT_EQ(Text(p, 44, 5, 31), " F2-GO ON      F10-STAY        ");
  EXPECT_EQ(AttrAt(p, 44, 3), Attr(kWhite, kBlack));
}

TEST_F(MessagesTest, AccessingPromptBlinksAtTheAlertPosition) {
  ShowPrompt(sh, kBusyPrompt);
  EXPECT_EQ(Text(p, 44, 5, 35), "Busy With The Bus.                 ");
  EXPECT_EQ(AttrAt(p, 44, 5), Attr(kWhite, kBlack, true));
  EXPECT_EQ(Text(p, 44, 3, 31), std::string(31, ' '));
  // Only the third row blinks; the others keep the prompt's bright style.
  EXPECT_EQ(AttrAt(p, 44, 3), Attr(kWhite, kBlack));
}

TEST_F(MessagesTest, UnknownPromptKindDrawsNothing) {
  // Shown first, so that the last check can tell whether an unknown kind hid the cursor.
  SetCursor(sh, 1);
  uint64_t gen = p.screen.generation;
  ShowPrompt(sh, PromptKind{5});
  ShowPrompt(sh, PromptKind{-1});
  EXPECT_EQ(p.screen.generation, gen);
  EXPECT_TRUE(CursorVisible(p.screen));
}

TEST_F(MessagesTest, AskYesNoTakesEitherCaseAndIgnoresOtherKeys) {
  // The first four keys are no answer and must be passed over without a beep; y then ends the
  // question.
  tp.terminal.Press({kEnter, kEsc, F(2), Ch('x'), Ch('y')});
  EXPECT_TRUE(AskYesNo(sh));
  tp.terminal.Press({Ch('N')});
  EXPECT_FALSE(AskYesNo(sh));
  EXPECT_EQ(p.tones_started, 0);
}

TEST_F(MessagesTest, AskYesNoKeepsKeysTypedAhead) {
  tp.terminal.Press({Ch('n'), Ch('y')});
  // The look does not take the key. If AskYesNo dropped n as typed ahead, y would answer and the
  // result would be true.
  ASSERT_TRUE(KeyPressed(p));  // n is typed before the question is asked
  EXPECT_FALSE(AskYesNo(sh));
}

}  // namespace
