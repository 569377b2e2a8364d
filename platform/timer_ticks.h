// The BIOS timer tick count at 0040:006C, which the bus driver's start-up
// calibration counts against. It is modelled, not measured: each read is
// taken to cost a fixed time, so that the calibration loop finds the same
// iteration count on every computer and on the virtual clock, and finishes
// after a millisecond of CPU instead of the five real ticks (about 275 ms)
// it would spend on the PC.
#ifndef PLATFORM_TIMER_TICKS_H_
#define PLATFORM_TIMER_TICKS_H_

#include <cstdint>

// One tick: 65536 periods of the PC's 1.193182 MHz timer, in nanoseconds.
constexpr uint64_t kTickPeriodNs = 54925439;

struct TimerTicks {
  // Modelled cost of one read; 1 us makes the calibration's wait unit 132 us.
  uint64_t read_cost_ns = 1000;
  uint64_t modelled_ns = 0;  // where the model stands; it starts at a tick edge
};

// The 16-bit tick count, advanced by one read's modelled cost. The model
// does not follow the Clock: the count is the same on every run.
uint16_t ReadTimerTicks(TimerTicks& t);

#endif  // PLATFORM_TIMER_TICKS_H_
