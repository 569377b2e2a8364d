#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(VirtualClock, ItsCalendarStartsOnTheFirstOfJanuary2000) {
  struct Case {
    uint64_t us;
    DateTime when;
  } cases[] = {
      {0, {2000, 1, 1, 0, 0, 0}},
      {999999, {2000, 1, 1, 0, 0, 0}},
      {(3600ull * 13 + 60 * 4 + 5) * 1000000, {2000, 1, 1, 13, 4, 5}},
      {86400ull * 1000000, {2000, 1, 2, 0, 0, 0}},
      {86400ull * 60 * 1000000, {2000, 3, 1, 0, 0, 0}},  // 2000 is a leap year
  };
  for (const Case& c : cases) {
    VirtualClock clock(c.us);
    DateTime t = clock.LocalDateTime();
    EXPECT_EQ(t.year, c.when.year) << c.us;
    EXPECT_EQ(t.month, c.when.month) << c.us;
    EXPECT_EQ(t.day, c.when.day) << c.us;
    EXPECT_EQ(t.hour, c.when.hour) << c.us;
    EXPECT_EQ(t.minute, c.when.minute) << c.us;
    EXPECT_EQ(t.second, c.when.second) << c.us;
  }
}

// A pause lands where the process is: a sleep across its start wakes at its
// end at the soonest, and a look at the clock once it has begun finds it
// over.
TEST(VirtualClock, APauseHoldsUpASleepAcrossItsStartOrTheNextLook) {
  VirtualClock clock(0);
  clock.PauseEvery(1000, 50000, 5000);
  clock.SleepUntil(900);
  EXPECT_EQ(clock.NowMicros(), 900u);
  clock.SleepUntil(1100);  // asleep when it began: woken at its end
  EXPECT_EQ(clock.NowMicros(), 6000u);
  clock.SleepUntil(49000);
  EXPECT_EQ(clock.NowMicros(), 49000u);
  clock.SleepUntil(57000);  // a sleep that outlasts the pause ends on time
  EXPECT_EQ(clock.NowMicros(), 57000u);
  clock.Advance(44000);  // running when the next one begins at 101000
  EXPECT_EQ(clock.NowMicros(), 106000u);
  EXPECT_EQ(clock.PausesTaken(), 3);
  clock.SleepUntil(140000);
  EXPECT_EQ(clock.NowMicros(), 140000u);
}

TEST(RealClock, ItsCalendarIsAPlausibleLocalDate) {
  RealClock clock;
  DateTime t = clock.LocalDateTime();
  EXPECT_GE(t.year, 2020);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_GE(t.day, 1);
  EXPECT_LE(t.day, 31);
}

}  // namespace
