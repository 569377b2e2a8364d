#include "platform/clock.h"

#include <errno.h>
#include <sys/prctl.h>
#include <time.h>

namespace {

uint64_t ToMicros(const timespec& ts) {
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

}  // namespace

RealClock::RealClock() {
  // The bus waits are deadlines about 132 us apart; the kernel's default
  // 50 us of timer slack would make each of them late.
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
}

uint64_t RealClock::NowMicros() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ToMicros(ts);
}

void RealClock::SleepUntil(uint64_t t) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(t / 1000000u);
  ts.tv_nsec = static_cast<long>((t % 1000000u) * 1000u);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void RealClock::TimeOfDay(int* seconds, int* hundredths) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  *seconds = static_cast<int>(ts.tv_sec % 60);
  *hundredths = static_cast<int>(ts.tv_nsec / 10000000);
}

void VirtualClock::TimeOfDay(int* seconds, int* hundredths) {
  *seconds = static_cast<int>((now_ / 1000000u) % 60u);
  *hundredths = static_cast<int>((now_ / 10000u) % 100u);
}
