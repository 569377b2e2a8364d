#include "platform/timer_ticks.h"

#include "platform/platform.h"

uint16_t ReadTimerTicks(Platform& p) {
  TimerTicks& t = p.serial.ticks;
  t.modelled_ns += t.read_cost_ns;
  return static_cast<uint16_t>(t.modelled_ns / kTickPeriodNs);
}
