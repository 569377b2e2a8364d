/*
 * Adds one read's cost, then gives whole ticks, wrapping at 65536.
 */
#include "platform/timer_ticks.h"

uint16_t ReadTimerTicks(TimerTicks& t) {
  t.modelled_ns += t.read_cost_ns;
  return static_cast<uint16_t>(t.modelled_ns / kTickPeriodNs);
}
