#include "platform/realtime.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace {

int Policy() { return sched_getscheduler(0) & ~SCHED_RESET_ON_FORK; }

TEST(RealtimeTest, NothingChangesUnlessTheProgramWantsIt) {
  RealtimeState rt;
  EnterRealtime(rt);
  EXPECT_FALSE(rt.active);
  EXPECT_FALSE(rt.refused);
  EXPECT_EQ(Policy(), SCHED_OTHER);
}

// Granted or not, the state says what the scheduler does, and leaving puts
// the ordinary policy back; a refusal is not asked again.
TEST(RealtimeTest, ARequestRunsFifoWhenGrantedAndOrdinaryAfterwards) {
  RealtimeState rt;
  rt.wanted = true;
  // Locking all of a sanitizer build's memory would take its whole shadow.
  rt.memory_locked = true;
  EnterRealtime(rt);
  EXPECT_NE(rt.active, rt.refused);
  EXPECT_EQ(Policy(), rt.active ? SCHED_FIFO : SCHED_OTHER);
  if (rt.active) {
    EXPECT_GT(rt.priority, 0);
    EXPECT_LE(rt.priority, kBusRealtimePriority);
  }
  LeaveRealtime(rt);
  EXPECT_FALSE(rt.active);
  EXPECT_EQ(Policy(), SCHED_OTHER);
  bool refused = rt.refused;
  EnterRealtime(rt);
  EXPECT_EQ(rt.active, !refused);
  LeaveRealtime(rt);
  EXPECT_EQ(Policy(), SCHED_OTHER);
}

}  // namespace
