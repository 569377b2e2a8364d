/*
 * Drives the adjustment screens with scripted keys against a repeater that answers on the bus,
 * then checks the frames sent, the cells left on the screen and the value the repeater holds. Keys
 * and power changes are set up before a run. A run whose keys run out stops at the key read it was
 * waiting on, so a test can look at the screen as the technician would see it at that moment. Cell
 * positions are worked out from the scale's geometry, and the expected frames are written out as
 * bytes rather than built with AlignFrame, so a change in either table shows up here.
 */
#include "align/adjustment_screen.h"

#include <gtest/gtest.h>

#include "align/align_test_fixture.h"
#include "console/keyboard.h"

namespace {

// The colours carry meaning for the checks: the shown value is told from the blanks around it by
// this attribute alone.
constexpr uint8_t kInverse = Attr(kBlack, kLightGray);
constexpr uint8_t kNormal = Attr(kLightGray, kBlack);

// The frames of each screen's actions, with their check bytes.
struct ScreenFrames {
  // The brace lists below follow this order, which is not the order of kStepCodes in
  // align_command.cc (up, down, start, save, exit).
  Frame start, up, down, save, exit;
};
const ScreenFrames kLowPowerFrames = {
    {0x03, 0x02, 0x03, 0x5A, 0x84}, {0x03, 0x01, 0x03, 0x5A, 0x14},
    {0x03, 0x00, 0x03, 0x5A, 0x64}, {0x03, 0x05, 0x03, 0x5A, 0x4B},
    {0x03, 0x04, 0x03, 0x5A, 0x3B}};
// Shares its first byte with decrypted audio; the second byte tells the two apart, being 0x10
// higher there, so 0x02 for start becomes 0x12.
const ScreenFrames kCodedDeviationFrames = {
    {0x04, 0x02, 0x03, 0x5A, 0x07}, {0x04, 0x01, 0x03, 0x5A, 0x97},
    {0x04, 0x00, 0x03, 0x5A, 0xE7}, {0x04, 0x05, 0x03, 0x5A, 0xC8},
    {0x04, 0x04, 0x03, 0x5A, 0xB8}};
const ScreenFrames kDecryptedAudioFrames = {
    {0x04, 0x12, 0x03, 0x5A, 0xE4}, {0x04, 0x11, 0x03, 0x5A, 0x74},
    {0x04, 0x10, 0x03, 0x5A, 0x04}, {0x04, 0x15, 0x03, 0x5A, 0x2B},
    {0x04, 0x14, 0x03, 0x5A, 0x5B}};

// Parentheses, not braces, pick the constructor that makes n copies of f.
std::vector<Frame> Repeated(const Frame& f, int n) { return std::vector<Frame>(n, f); }
// Takes a by value, so the caller's list stays as it was and calls can be nested to build a longer
// sequence.
std::vector<Frame> Then(std::vector<Frame> a, const std::vector<Frame>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The number in black on light grey from column 50 of row 10.
std::string ShownValue(const Screen& s) {
  std::string v;
  // Stops at the first cell in another colour, so a digit left over in inverse from a longer value
  // would be read as part of this one and fail the comparison.
  for (int col = kValueColumn; col <= kScreenColumns && CellAt(s, col, kValueRow).attr == kInverse; ++col)
    v += static_cast<char>(CellAt(s, col, kValueRow).ch);
  return v;
}

// Columns of row 17 that hold the marker.
std::vector<int> MarkerColumns(const Screen& s, uint8_t marker) {
  // Returns a list rather than the first hit, so comparing with a single column also proves that
  // the redraw erased the previous marker.
  std::vector<int> cols;
  for (int col = 1; col <= kScreenColumns; ++col)
    if (CellAt(s, col, kScaleRow).ch == marker) cols.push_back(col);
  return cols;
}

// The fixture's own run uses the inherited members. A test that needs a second run makes a local
// AlignFixture, whose screen, keys and repeater do not carry over from the first.
struct AdjustmentScreenTest : AlignFixture, ::testing::Test {
  // True when RunAdjustmentScreen returned, false when the keys ran out while the screen, a
  // question or a failure message was still waiting for one.
  bool Run(const AdjustmentScreen& screen) {
    return RunScript([&] { RunAdjustmentScreen(*al, screen); });
  }
  std::string Value() { return ShownValue(p.screen); }
  std::vector<int> Marker() { return MarkerColumns(p.screen, kMarkerValue); }
  // Waits count from 0 and are stops for a key, not the timed pauses. Wait 0 therefore comes after
  // the start command and the animation, so the start succeeds and the first step is what fails.
  void PowerOffBeforeWait(int n) {
    hook.before_wait = [this, n](int wait) {
      if (wait == n) Repeater().settings.power = false;
    };
  }
};

// Doubling before the division keeps the rounding in integers: 99/2 is (198 + 2) / 4 = 50, and
// -3/2 rounds its magnitude, (6 + 2) / 4 = 2, before the sign returns. The left column centres the
// scale in 80 columns: (80 - 50) / 2 = 15.
TEST(ScaleTest, GeometryAndRounding) {
  EXPECT_EQ(ScaleOf(1, 0, 30).width, 30);
  EXPECT_EQ(ScaleOf(1, 0, 30).left, 25);
  EXPECT_EQ(ScaleOf(2, 0, 99).width, 50);  // 49.5, half away from zero
  EXPECT_EQ(ScaleOf(2, 0, 99).left, 15);
  struct Case { int n, d, want; } cases[] = {
      {99, 2, 50}, {1, 2, 1}, {3, 2, 2}, {49, 2, 25}, {50, 2, 25}, {-1, 2, -1}, {-3, 2, -2}, {7, 1, 7}};
  for (const Case& c : cases) EXPECT_EQ(NearestQuotient(c.n, c.d), c.want) << c.n << "/" << c.d;
}

// The column is the left end plus the rounded quotient: 50 + 4 = 54 gives 15 + 27 = 42. Past a
// limit the marker goes to the end of the scale, as for 97 + 4, which is held at 99 in column 65.
TEST_F(AdjustmentScreenTest, ShowRelativeValueClampsAndPlacesTheMarker) {
  struct Case { int16_t d, high, value, step, want, col; } cases[] = {
      {2, 99, 50, 0, 50, 40},  {2, 99, 99, 0, 99, 65}, {2, 99, 1, 0, 1, 16},
      {2, 99, 3, 0, 3, 17},    {2, 99, 2, -4, 0, 15},  {2, 99, 97, 4, 99, 65},
      {2, 99, 50, 4, 54, 42},  {1, 30, 0, -1, 0, 25},  {1, 30, 29, 2, 30, 55},
      {1, 30, 12, 1, 13, 38},
  };
  // The cases share one screen, so their order matters. The last one on the wide scale leaves its
  // marker in column 42, inside columns 25 to 55 of the narrow scale, where the next redraw wipes
  // it.
  for (const Case& c : cases) {
    int16_t v = c.value;
    ShowRelativeValue(al->shell, c.d, 0, c.high, v, c.step, kMarkerValue);
    EXPECT_EQ(v, c.want);
    EXPECT_EQ(Value(), std::to_string(c.want));
    EXPECT_EQ(Marker(), std::vector<int>{c.col}) << c.value << " " << c.step;
    EXPECT_EQ(AttrAt(p, c.col, kScaleRow), kNormal);
  }
}

TEST_F(AdjustmentScreenTest, ScaleLabelsAndValueCells) {
  int16_t v = 50;
  ShowRelativeValue(al->shell, 2, 0, 99, v, 0, kMarkerValue);
  EXPECT_EQ(Text(p, 15, kRangeRow, 2), "0 ");
  EXPECT_EQ(Text(p, 65, kRangeRow, 2), "99");
  std::string scale = "|" + std::string(49, '-') + "|";
  // Index 25 is column 40, since the text starts at column 15: 50 / 2 = 25 columns from the left
  // end.
  scale[25] = static_cast<char>(kMarkerValue);
  EXPECT_EQ(Text(p, 15, kScaleRow, 51), scale);
  EXPECT_EQ(Text(p, 14, kScaleRow, 1), " ");
  EXPECT_EQ(Text(p, 32, kValueRow, 20), "Relative Value =  50");
  EXPECT_EQ(AttrAt(p, 48, kValueRow), kNormal);
  EXPECT_EQ(AttrAt(p, 50, kValueRow), kInverse);
  EXPECT_EQ(AttrAt(p, 52, kValueRow), kNormal);
  EXPECT_EQ(ScreenOf(al->shell).text_attr, kNormal);
  // A shorter value leaves nothing of the longer one behind.
  v = 9;
  // Nine over two rounds up to 5, hence column 20 below. The 18 blanks from column 35 reach column
  // 52 and are written before the label and value, which is what removes the second digit.
  ShowRelativeValue(al->shell, 2, 0, 99, v, 0, kMarkerValue);
  EXPECT_EQ(Text(p, 32, kValueRow, 21), "Relative Value =  9  ");
  EXPECT_EQ(Marker(), std::vector<int>{20});
}

// With no keys the run stops at the first key read. The temporary-reset alert is still up, because
// the animation does not clear it and no command key has cleared the prompt yet.
TEST_F(AdjustmentScreenTest, LowPowerScreenAfterTheStart) {
  EXPECT_FALSE(Run(kLowPowerScreen));
  EXPECT_EQ(Frames(), std::vector<Frame>{kLowPowerFrames.start});
  EXPECT_EQ(Text(p, 3, 4, 26), "Low Power Alignment Menu  ");
  EXPECT_EQ(Text(p, 44, 2, 31), "Select Function Key F1 - F10   ");
  EXPECT_EQ(Text(p, 44, 5, 34), std::string(kTemporaryReset));
  EXPECT_TRUE(AttrBlinks(AttrAt(p, 44, 5)));
  EXPECT_EQ(Text(p, 1, 22, 80),
            "  F1      F2      F3      F4       F5      F6      F7      F8      F9      F10  ");
  EXPECT_EQ(Text(p, 1, 23, 80),
            " HELP     DEC     INC     DEC      INC                    SAVE             EXIT ");
  EXPECT_EQ(Text(p, 1, 24, 80),
            "          VAL     VAL     FAST     FAST                   VALUE                 ");
  for (int row = 22; row <= 24; ++row) EXPECT_EQ(AttrAt(p, 40, row), kInverse);
  EXPECT_EQ(Text(p, 25, kRangeRow, 2), "0 ");
  EXPECT_EQ(Text(p, 55, kRangeRow, 2), "30");
  EXPECT_EQ(Value(), "0");
  // At 0 the marker stands on the left bar itself, so the bar is checked at the right end only.
  EXPECT_EQ(Marker(), std::vector<int>{25});
  EXPECT_EQ(CharAt(p, 55, kScaleRow), '|');
  // The repeater is still in the low power adjustment; after an exit command the same field reads
  // -1.
  EXPECT_EQ(Repeater().alignment.target, 0);
}

// Each frame takes one off inside ShowRelativeValue and one more in the loop, so 30 shows 29, 27
// and so on to 1, and 99 shows 98 to 52. The frame that lands on the start value is the sixteenth
// or twenty-fifth.
TEST_F(AdjustmentScreenTest, StartAnimationRunsDownByTwoAFrame) {
  struct Case { const AdjustmentScreen* screen; int first, last, frames; } cases[] = {
      {&kLowPowerScreen, 29, 1, 16}, {&kDecryptedAudioScreen, 98, 52, 25}};
  for (const Case& c : cases) {
    AlignFixture f;
    uint64_t before = f.p.clock->NowMicros();
    EXPECT_FALSE(RunScript([&] { RunAdjustmentScreen(*f.al, *c.screen); }));
    // Each frame waits its frame time first; the last one (clamped to the
    // start value) gives way at once to the screen's own marker.
    EXPECT_GE(f.p.clock->NowMicros() - before, uint64_t(c.frames) * c.screen->frame_ms * 1000);
    std::vector<std::string> shown;
    for (const Screen& s : f.hook.presented) {
      if (!MarkerColumns(s, kMarkerAnimation).empty()) shown.push_back(ShownValue(s));
    }
    std::vector<std::string> want;
    for (int v = c.first; v >= c.last; v -= 2) want.push_back(std::to_string(v));
    EXPECT_EQ(shown, want);
    EXPECT_EQ(ShownValue(f.p.screen), std::to_string(c.screen->start_value));
    EXPECT_TRUE(MarkerColumns(f.p.screen, kMarkerAnimation).empty());
  }
}

// The screen does not hold back a step at the limit, since it never reads the value back; it sends
// the command and clamps its own count.
TEST_F(AdjustmentScreenTest, LowPowerStepDownAtZeroIsSentAndTheValueStays) {
  tp.terminal.Press({F(2)});
  EXPECT_FALSE(Run(kLowPowerScreen));
  EXPECT_EQ(Frames(), (std::vector<Frame>{kLowPowerFrames.start, kLowPowerFrames.down}));
  EXPECT_EQ(Value(), "0");
  EXPECT_EQ(Marker(), std::vector<int>{25});
  // The step's ShowPrompt(0) removed "Accessing Serial Bus." and the alert.
  EXPECT_EQ(Text(p, 42, 4, 37), std::string(37, ' '));
  EXPECT_EQ(Text(p, 42, 5, 37), std::string(37, ' '));
}

// Thirty steps reach the top and the last goes nowhere on either side, so the count shown and the
// repeater's temporary value still agree.
TEST_F(AdjustmentScreenTest, ThirtyOneStepsUpFromZeroShowThirty) {
  for (int i = 0; i < 31; ++i) tp.terminal.Press({F(3)});
  EXPECT_FALSE(Run(kLowPowerScreen));
  EXPECT_EQ(Frames(), Then({kLowPowerFrames.start}, Repeated(kLowPowerFrames.up, 31)));
  EXPECT_EQ(Value(), "30");
  EXPECT_EQ(Marker(), std::vector<int>{55});
  EXPECT_EQ(Repeater().alignment.temporary, 30);
}

// F4 and F5 repeat the single-step command fast_steps times; there is no frame for a larger step.
// On the low power screen that gives 0 + 2 + 2 - 2 = 2, and on coded deviation 50 - 4 = 46.
TEST_F(AdjustmentScreenTest, FastStepsSendTwoOrFourCommands) {
  tp.terminal.Press({F(5), F(5), F(4)});
  EXPECT_FALSE(Run(kLowPowerScreen));
  EXPECT_EQ(Frames(), Then(Then({kLowPowerFrames.start}, Repeated(kLowPowerFrames.up, 4)),
                           Repeated(kLowPowerFrames.down, 2)));
  EXPECT_EQ(Value(), "2");

  AlignFixture f;
  f.tp.terminal.Press({F(4)});
  EXPECT_FALSE(RunScript([&] { RunAdjustmentScreen(*f.al, kCodedDeviationScreen); }));
  EXPECT_EQ(f.Frames(), Then({kCodedDeviationFrames.start}, Repeated(kCodedDeviationFrames.down, 4)));
  EXPECT_EQ(ShownValue(f.p.screen), "46");
  EXPECT_EQ(f.Repeater().alignment.temporary, 46);
}

TEST_F(AdjustmentScreenTest, SecureCardStartsAtFiftyInTheMiddle) {
  EXPECT_FALSE(Run(kCodedDeviationScreen));
  EXPECT_EQ(Text(p, 3, 4, 26), "Coded Dev Alignment Menu  ");
  EXPECT_EQ(Value(), "50");
  EXPECT_EQ(Marker(), std::vector<int>{40});
  EXPECT_EQ(Text(p, 15, kRangeRow, 2), "0 ");
  EXPECT_EQ(Text(p, 65, kRangeRow, 2), "99");

  AlignFixture f;
  f.tp.terminal.Press({F(5)});
  EXPECT_FALSE(RunScript([&] { RunAdjustmentScreen(*f.al, kDecryptedAudioScreen); }));
  EXPECT_EQ(Text(f.p, 3, 4, 30), "Decrypt Audio Alignment Menu  ");
  EXPECT_EQ(ShownValue(f.p.screen), "54");
  EXPECT_EQ(MarkerColumns(f.p.screen, kMarkerValue), std::vector<int>{42});
}

// Twelve fast steps take 48 off 50 and leave 2. The thirteenth would give -2, so the value is
// clamped to 0 and the marker goes to the left end.
TEST_F(AdjustmentScreenTest, SecureCardFastDownFromTwoShowsZeroAtTheLeftEnd) {
  for (int i = 0; i < 12; ++i) tp.terminal.Press({F(4)});
  EXPECT_FALSE(Run(kDecryptedAudioScreen));
  EXPECT_EQ(Value(), "2");
  EXPECT_EQ(Marker(), std::vector<int>{16});

  AlignFixture f;
  for (int i = 0; i < 13; ++i) f.tp.terminal.Press({F(4)});
  EXPECT_FALSE(RunScript([&] { RunAdjustmentScreen(*f.al, kDecryptedAudioScreen); }));
  EXPECT_EQ(ShownValue(f.p.screen), "0");
  EXPECT_EQ(MarkerColumns(f.p.screen, kMarkerValue), std::vector<int>{15});
  EXPECT_EQ(f.Frames().size(), 1u + 13 * 4);  // steps at the limit are still sent
}

// The save comes before F10 so that the exit is not questioned; without it the run would stop at
// the question and the exit frame would be missing.
TEST_F(AdjustmentScreenTest, EachScreenSendsItsOwnActions) {
  struct Case { const AdjustmentScreen* screen; const ScreenFrames* frames; } cases[] = {
      {&kLowPowerScreen, &kLowPowerFrames},
      {&kCodedDeviationScreen, &kCodedDeviationFrames},
      {&kDecryptedAudioScreen, &kDecryptedAudioFrames}};
  for (const Case& c : cases) {
    AlignFixture f;
    f.tp.terminal.Press({F(3), F(2), F(8), F(10)});
    EXPECT_TRUE(RunScript([&] { RunAdjustmentScreen(*f.al, *c.screen); }));
    const ScreenFrames& w = *c.frames;
    EXPECT_EQ(f.Frames(), (std::vector<Frame>{w.start, w.up, w.down, w.save, w.exit}));
    // SendAlignCommand opens and closes the bus around each frame, so no command may leave it open
    // for the next.
    for (const TracedCommand& cmd : f.Commands()) EXPECT_TRUE(cmd.opened && cmd.closed);
  }
}

// The exit command is sent even though nothing was changed, because the start command has put the
// repeater into the adjustment and it must be taken out again.
TEST_F(AdjustmentScreenTest, ExitRightAfterEnteringAsksNothing) {
  tp.terminal.Press({F(10)});
  EXPECT_TRUE(Run(kLowPowerScreen));
  EXPECT_EQ(Frames(), (std::vector<Frame>{kLowPowerFrames.start, kLowPowerFrames.exit}));
  EXPECT_EQ(Text(p, 42, 5, 37), std::string(37, ' '));
  EXPECT_EQ(Repeater().alignment.target, -1);
}

// The exit command waits for the answer, so the frames end with the step while the question is up.
TEST_F(AdjustmentScreenTest, AnUnsavedChangeIsQuestionedOnExit) {
  tp.terminal.Press({F(3), F(10)});
  EXPECT_FALSE(Run(kLowPowerScreen));
  EXPECT_EQ(Text(p, 42, 3, 37), "   Alignment Value Was Changed But   ");
  EXPECT_EQ(Text(p, 42, 4, 37), "           Has Not Been Saved.       ");
  EXPECT_EQ(Text(p, 42, 5, 37), "   F2-ABORT EXIT   F10-EXIT/NO SAVE  ");
  EXPECT_EQ(AttrAt(p, 42, 3), Attr(kWhite, kBlack));
  EXPECT_FALSE(CursorVisible(p.screen));
  EXPECT_EQ(Frames(), (std::vector<Frame>{kLowPowerFrames.start, kLowPowerFrames.up}));
}

// The question consumes its answer, so F3 here does not also step the value. An extended key other
// than F10 clears the prompt; a character key returns before that is done.
TEST_F(AdjustmentScreenTest, AnExtendedKeyAtTheQuestionStays) {
  for (Key k : {F(2), F(3), kUp}) {
    AlignFixture f;
    f.tp.terminal.Press({F(3), F(10), k});
    EXPECT_FALSE(RunScript([&] { RunAdjustmentScreen(*f.al, kLowPowerScreen); }));
    EXPECT_EQ(Text(f.p, 42, 3, 37), std::string(37, ' ')) << int(k.code);
    EXPECT_EQ(ShownValue(f.p.screen), "1");  // the key did not step
    EXPECT_EQ(f.Frames().size(), 2u);
  }
  // A character key stays too, with the question still drawn.
  tp.terminal.Press({F(3), F(10), Ch('x')});
  EXPECT_FALSE(Run(kLowPowerScreen));
  EXPECT_EQ(Text(p, 42, 5, 37), "   F2-ABORT EXIT   F10-EXIT/NO SAVE  ");
  EXPECT_EQ(Value(), "1");
}

// The first F10 raises the question and the second answers it. Leaving sends the exit without a
// save, so the stored byte keeps its factory value although the temporary one had moved.
TEST_F(AdjustmentScreenTest, F10AtTheQuestionLeavesWithoutSaving) {
  tp.terminal.Press({F(3), F(10), F(10)});
  EXPECT_TRUE(Run(kLowPowerScreen));
  EXPECT_EQ(Frames(), (std::vector<Frame>{kLowPowerFrames.start, kLowPowerFrames.up,
                                          kLowPowerFrames.exit}));
  EXPECT_EQ(Text(p, 1, 4, 80), std::string(80, ' '));  // the screen was cleared
  EXPECT_FALSE(CursorVisible(p.screen));
  EXPECT_EQ(Repeater().memory[kAlignmentAddress], kAlignmentTargets[0].factory);
  EXPECT_EQ(Repeater().alignment.target, -1);
}

TEST_F(AdjustmentScreenTest, SavingClearsTheChangeSoExitAsksNothing) {
  tp.terminal.Press({F(3), F(8), F(10)});
  EXPECT_TRUE(Run(kLowPowerScreen));
  EXPECT_EQ(Frames(), (std::vector<Frame>{kLowPowerFrames.start, kLowPowerFrames.up,
                                          kLowPowerFrames.save, kLowPowerFrames.exit}));
  EXPECT_EQ(Repeater().memory[kAlignmentAddress], 1);
}

// The opening F3 makes the change, so the closing F10 stops at the question, which shows that none
// of the keys between them saved or left.
TEST_F(AdjustmentScreenTest, OtherKeysOnlyRedrawTheScale) {
  tp.terminal.Press({F(3), F(6), F(7), F(9), Ch('a'), kEnter, kUp, F(10)});
  EXPECT_FALSE(Run(kLowPowerScreen));  // still changed: the question waits
  EXPECT_EQ(Frames(), (std::vector<Frame>{kLowPowerFrames.start, kLowPowerFrames.up}));
  EXPECT_EQ(Value(), "1");
  EXPECT_EQ(p.tones_started, 0);
}

TEST_F(AdjustmentScreenTest, HelpRedrawsTheScreenWithTheValueBeforeIt) {
  CopyHelpFile();
  tp.terminal.Press({F(3), F(3), F(1), F(10)});  // F10 only closes the help page
  EXPECT_FALSE(Run(kLowPowerScreen));
  bool help_seen = false;
  // The help page is gone from the final screen, so it is looked for among the screens presented
  // during the run.
  for (const Screen& s : hook.presented) {
    if (RowText(s, 4, 3, 13) == "VNL Help Menu")
      help_seen = RowText(s, 10, 4, 20) == "LOW POWER ALIGNMENT:";
  }
  EXPECT_TRUE(help_seen);
  EXPECT_EQ(Text(p, 3, 4, 26), "Low Power Alignment Menu  ");
  EXPECT_EQ(Text(p, 1, 23, 6), " HELP ");
  EXPECT_EQ(Value(), "2");
  EXPECT_EQ(Marker(), std::vector<int>{27});
  EXPECT_EQ(Text(p, 44, 5, 34), std::string(34, ' '));  // the alert went with the help
  // The start and the two steps: neither opening help nor closing it sends a command.
  EXPECT_EQ(Frames().size(), 3u);
}

TEST_F(AdjustmentScreenTest, WithoutTheHelpFileItsAlertStaysOnTheScreen) {
  tp.terminal.Press({F(3), F(1)});
  EXPECT_FALSE(Run(kLowPowerScreen));
  EXPECT_EQ(Text(p, 44, 5, 30), "No help file found-ZN4HELP.DTA");
  EXPECT_EQ(Text(p, 3, 4, 26), "Low Power Alignment Menu  ");
  EXPECT_EQ(Text(p, 1, 22, 4), "  F1");
  EXPECT_EQ(Value(), "1");
}

// A failed start returns before the screen is cleared or drawn, so no title or scale appears. The
// first run stays at the failure message; in the second a key acknowledges it and the function
// returns after that one command.
TEST_F(AdjustmentScreenTest, WithNoRepeaterTheScreenIsNotOpened) {
  PowerOff();
  EXPECT_FALSE(Run(kLowPowerScreen));
  EXPECT_EQ(Text(p, 44, 5, 36), "Serial Bus Failure. Power fault.    ");
  EXPECT_EQ(Text(p, 44, 2, 36), "Press Any Key To Continue           ");
  EXPECT_EQ(Text(p, 3, 4, 26), std::string(26, ' '));

  AlignFixture f;
  f.PowerOff();
  f.tp.terminal.Press({Ch(' ')});
  EXPECT_TRUE(RunScript([&] { RunAdjustmentScreen(*f.al, kLowPowerScreen); }));
  EXPECT_EQ(f.Commands().size(), 1u);
  EXPECT_EQ(Text(f.p, 3, 4, 26), std::string(26, ' '));
  EXPECT_EQ(Text(f.p, 1, kScaleRow, 80), std::string(80, ' '));
  EXPECT_EQ(Text(f.p, 44, 5, 36), std::string(36, ' '));
}

// A failed step sets the pending move to 0 but still marks a change, which is why F10 brings up
// the question over an unmoved value.
TEST_F(AdjustmentScreenTest, AFailedStepLeavesTheValueButCountsAsAChange) {
  PowerOffBeforeWait(0);
  // The blank acknowledges the failure and is then the screen's next key.
  tp.terminal.Press({F(3), Ch(' '), F(10)});
  EXPECT_FALSE(Run(kLowPowerScreen));
  EXPECT_EQ(Value(), "0");
  EXPECT_EQ(Text(p, 42, 3, 37), "   Alignment Value Was Changed But   ");
  // The blank is already in the buffer when the screen reads its next key, so that read adds no
  // wait.
  EXPECT_EQ(hook.waits, 4);  // F3, the failure, F10, the question
}

TEST_F(AdjustmentScreenTest, AKeyLeftByAFailurePassesTheLaterFailuresOfTheSameKey) {
  PowerOffBeforeWait(0);
  tp.terminal.Press({F(5), F(9)});
  EXPECT_FALSE(Run(kCodedDeviationScreen));
  EXPECT_EQ(Commands().size(), 5u);  // the start and four steps
  EXPECT_EQ(hook.waits, 3);          // F5, the first failure (F9), then the next key
  EXPECT_EQ(Value(), "50");
  EXPECT_TRUE(p.keyboard.buffer.empty());  // F9 was read as the screen's key
  EXPECT_EQ(al->align_error, 0);           // cleared at the top of the cycle
}

// Power goes before the second key is read, so the step gets through while the save and the exit
// fail. The first blank acknowledges the save's failure and then only redraws; the last one
// acknowledges the exit's.
TEST_F(AdjustmentScreenTest, FailedSaveAndExitStillClearTheChangeAndLeave) {
  hook.before_wait = [this](int wait) {
    if (wait == 1) Repeater().settings.power = false;
  };
  tp.terminal.Press({F(3), F(8), Ch(' '), F(10), Ch(' ')});
  EXPECT_TRUE(Run(kLowPowerScreen));
  EXPECT_EQ(Repeater().memory[kAlignmentAddress], kAlignmentTargets[0].factory);
  // Commands counts attempts, including those that fail. Four of them, with no further key needed,
  // show that F10 left without a question.
  EXPECT_EQ(Commands().size(), 4u);  // start, up, save, exit
}

}  // namespace
