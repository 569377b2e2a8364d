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
