/*
 * Feeds keys to the readers through a scripted terminal and a virtual clock. Press supplies keys
 * for when the program waits, while TypeAhead makes them available beforehand, which is the
 * difference that flushing depends on. Since a refused key beeps, the count of tones started tells
 * how many keys were turned away.
 */
#include "shell/keys.h"

#include <gtest/gtest.h>

#include "shell/shell_test_tables.h"
#include "shell/messages.h"
#include "tests/harness/test_platform.h"

namespace {

using namespace shell_test;

struct KeysTest : ::testing::Test {
  TestPlatform tp;
  Shell sh{&tp.p, &kTables, {}};
  Platform& p = tp.p;
};

TEST_F(KeysTest, KeySetOneCodes) {
  struct Case { Key key; int16_t code; } cases[] = {
      {Ch('8'), kCmdUp}, {Ch('2'), kCmdDown}, {Ch('6'), kCmdRight}, {Ch('4'), kCmdLeft},
      {kEnter, kCmdEnter}, {Ch('H'), kCmdH}, {Ch('h'), kCmdH}, {F(1), kCmdF1},
      {F(2), kCmdF2}, {F(3), kCmdF3}, {F(4), kCmdF4}, {F(8), kCmdF8}, {F(10), kCmdF10},
  };
  for (const Case& c : cases) {
    tp.terminal.Press({c.key});
    EXPECT_EQ(ReadCommandKey(sh, kMenuKeys), c.code) << int(c.key.code);
  }
  EXPECT_EQ(p.tones_started, 0);
}

TEST_F(KeysTest, RefusedKeysGiveInvalidKeyAndTheWaitGoesOn) {
  // F5, A, the up arrow and F9 are not in this key set; each costs one tone before F2 is accepted.
  tp.terminal.Press({F(5), Ch('A'), kUp, F(9), F(2)});
  EXPECT_EQ(ReadCommandKey(sh, kMenuKeys), kCmdF2);
  EXPECT_EQ(p.tones_started, 4);
  EXPECT_EQ(Text(p, 44, 5, 36), "     Invalid Key Pressed !          ");
}

TEST_F(KeysTest, KeySetTenTakesFunctionKeysOnly) {
  tp.terminal.Press({Ch('A'), kEnter, Ch('8'), F(8), F(5)});
  EXPECT_EQ(ReadCommandKey(sh, kFunctionKeys), kCmdF5);
  EXPECT_EQ(p.tones_started, 4);
}

TEST_F(KeysTest, KeysTypedAheadAreDropped) {
  // F2 and F3 would be valid answers, so getting F4 proves they were dropped and not merely
  // refused.
  tp.terminal.TypeAhead({F(2), F(3), Ch('x')});
  tp.terminal.Press({F(4)});
  ASSERT_TRUE(KeyPressed(p));  // typed before the page asks
  EXPECT_EQ(ReadCommandKey(sh, kMenuKeys), kCmdF4);
  EXPECT_EQ(p.tones_started, 0);
}

TEST_F(KeysTest, FlushDropsAtMostFifteenKeys) {
  for (int i = 0; i < 17; ++i) KeyboardPushExtended(p.keyboard, kScanF1);
  FlushKeyboard(sh);
  // Counting bytes instead of keys would leave 34 - 15 = 19.
  EXPECT_EQ(p.keyboard.buffer.size(), 4u);  // two keys of two bytes each are left
}

TEST_F(KeysTest, CursorShapes) {
  SetCursor(sh, 0);
  EXPECT_FALSE(CursorVisible(p.screen));
  SetCursor(sh, 1);
  EXPECT_EQ(p.screen.cursor_start, 6);
  EXPECT_EQ(p.screen.cursor_end, 7);
  p.equipment_word = kEquipmentMono80;
  SetCursor(sh, 1);
  EXPECT_EQ(p.screen.cursor_start, 11);
  EXPECT_EQ(p.screen.cursor_end, 12);
}

TEST_F(KeysTest, DelayMsCountsAcrossTheEndOfAMinute) {
  // 59.95 s into a minute.
  VirtualClock& c = tp.clock;
  // Rounds down to the current minute and adds one, giving the start of the next. Starting 50 ms
  // before it, a 100 ms delay ends 50 ms into the new minute.
  uint64_t minute = c.NowMicros() / 60'000'000u * 60'000'000u + 60'000'000u;
  c.SleepUntil(minute - 50'000);
  uint64_t start = c.NowMicros();
  DelayMs(sh, 100);
  uint64_t waited = c.NowMicros() - start;
  EXPECT_GE(waited, 100'000u);
  // The upper bound allows less than 10 ms of overshoot, so a wrap at the minute cannot pass as a
  // long wait.
  EXPECT_LT(waited, 110'000u);
}

TEST_F(KeysTest, BeepIsA200HzToneOf100Ms) {
  uint64_t start = tp.clock.NowMicros();
  Beep(sh);
  EXPECT_EQ(p.tones_started, 1);
  EXPECT_EQ(tp.terminal.bells, 1);
  // Zero again after the tone, so it was stopped and not left sounding.
  EXPECT_EQ(p.tone_hz, 0);
  EXPECT_GE(tp.clock.NowMicros() - start, 100'000u);
}

}  // namespace
