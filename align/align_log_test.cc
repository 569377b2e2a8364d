// The alignment log: one line in the history folder's align.log for every
// adjustment screen, with the screen's steps and what became of them.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "align/adjustment_screen.h"
#include "align/align_test_fixture.h"

namespace {

struct AlignLogTest : AlignFixture, ::testing::Test {
  bool Run(const AdjustmentScreen& screen) {
    return RunScript([&] { RunAdjustmentScreen(*al, screen); });
  }
  std::string Log() const {
    std::ifstream in(dir + "/history/align.log", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(AlignLogTest, EachScreenLeavesOneLineWithItsStepsAndTheOutcome) {
  struct Case {
    const AdjustmentScreen* screen;
    std::vector<Key> keys;
    const char* line;
  } cases[] = {
      {&kLowPowerScreen, {F(3), F(3), F(8), F(10)}, "Low Power start 0: +1=1 +1=2 saved 2"},
      {&kLowPowerScreen, {F(3), F(10), F(10)}, "Low Power start 0: +1=1 not saved"},
      {&kLowPowerScreen, {F(10)}, "Low Power start 0: not saved"},
      {&kCodedDeviationScreen, {F(5), F(4), F(2), F(8), F(3), F(10), F(10)},
       "Coded Deviation start 50: +4=54 -4=50 -1=49 saved 49 +1=50 not saved"},
      {&kDecryptedAudioScreen, {F(3), F(8), F(10)}, "Decrypted Audio start 50: +1=51 saved 51"},
      // The limits hold: steps asked below 0 leave the value at 0.
      {&kLowPowerScreen, {F(2), F(4), F(3), F(8), F(10)},
       "Low Power start 0: -1=0 -2=0 +1=1 saved 1"},
  };
  std::string want;
  for (const Case& c : cases) {
    for (Key k : c.keys) tp.terminal.Press({k});
    EXPECT_TRUE(Run(*c.screen)) << c.line;
    // The virtual clock's calendar: 1 January 2000 plus the time run so far.
    want += c.line;
    std::string log = Log();
    ASSERT_GE(log.size(), want.size() + 1) << log;
    EXPECT_EQ(log.substr(0, 11), "2000-01-01 ") << log;
    EXPECT_NE(log.find(std::string(c.line) + "\n"), std::string::npos) << log;
  }
  std::string log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6) << log;
}

// At its top the repeater stays where its limit holds it, and so does the
// log: what it says was saved is what the repeater keeps.
TEST_F(AlignLogTest, TheLoggedValueIsWhatTheRepeaterHoldsAtItsLimit) {
  std::vector<Key> keys(15, F(5));  // 15 x 4 steps up from 50
  keys.push_back(F(8));
  keys.push_back(F(10));
  for (Key k : keys) tp.terminal.Press({k});
  EXPECT_TRUE(Run(kCodedDeviationScreen));
  const std::string log = Log();
  EXPECT_NE(log.find(" +4=98 +4=99 +4=99 +4=99 saved 99\n"), std::string::npos) << log;
  EXPECT_EQ(Repeater().memory[kAlignmentAddress + 1], 99);
}

TEST_F(AlignLogTest, AStartThatFailsIsLoggedToo) {
  PowerOff();
  tp.terminal.Press({Ch(' ')});
  Run(kLowPowerScreen);
  EXPECT_NE(Log().find("Low Power start 0: start failed, not saved\n"), std::string::npos) << Log();
}

TEST_F(AlignLogTest, ALogThatCannotBeWrittenIsToldAndTheAlignmentStands) {
  p.host.history_dir = "plain/history";
  std::ofstream(dir + "/plain") << "x";
  tp.terminal.Press({F(3), F(8), F(10)});
  EXPECT_FALSE(Run(kLowPowerScreen));  // the notice waits for a key
  EXPECT_NE(Text(p, 1, 25, 80).find("History not kept: Path not found"), std::string::npos)
      << Text(p, 1, 25, 80);
  EXPECT_EQ(Repeater().memory[kAlignmentAddress], 1);  // saved all the same
}

TEST_F(AlignLogTest, HistoryOffLogsNothing) {
  p.host.history_dir = "";
  tp.terminal.Press({F(3), F(8), F(10)});
  EXPECT_TRUE(Run(kLowPowerScreen));
  EXPECT_FALSE(std::filesystem::exists(dir + "/history"));
}

TEST_F(AlignLogTest, CtrlCAsksTheUnsavedQuestionWhileAChangeIsPending) {
  tp.terminal.Press({F(3), Ch('\x03')});
  EXPECT_FALSE(Run(kLowPowerScreen));
  EXPECT_EQ(Text(p, 42, 5, 37), "   F2-ABORT EXIT   F10-EXIT/NO SAVE  ");
}

TEST_F(AlignLogTest, CtrlCThenF2AtTheUnsavedQuestionGoesBack) {
  tp.terminal.Press({F(3), Ch('\x03'), F(2), F(3)});
  EXPECT_FALSE(Run(kLowPowerScreen));
  EXPECT_EQ(Text(p, 42, 5, 37), std::string(37, ' '));
  EXPECT_EQ(Text(p, 50, 10, 1), "2");  // both steps counted, nothing lost
  EXPECT_EQ(Repeater().alignment.target, kAlignLowPower);  // still adjusting
}

TEST_F(AlignLogTest, CtrlCWithoutAChangeAsksTheExitQuestionAndEscGoesBack) {
  tp.terminal.Press({Ch('\x03')});
  EXPECT_FALSE(Run(kLowPowerScreen));
  EXPECT_EQ(Text(p, 42, 3, 37), "   Leave the alignment program now ? ");
  EXPECT_EQ(Text(p, 42, 5, 37), "      F2-EXIT      F10-ABORT EXIT    ");
  tp.terminal.Press({Ch('\x03'), kEsc, F(10)});
  EXPECT_TRUE(Run(kLowPowerScreen));
}

TEST_F(AlignLogTest, CtrlCThenF10AtTheUnsavedQuestionLeavesTheAdjustmentAndEnds) {
  EXPECT_EXIT(
      {
        tp.terminal.Press({F(3), Ch('\x03'), F(10)});
        Run(kLowPowerScreen);
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_NE(Log().find("Low Power start 0: +1=1 not saved\n"), std::string::npos) << Log();
}

}  // namespace
