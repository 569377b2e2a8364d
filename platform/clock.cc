/*
 * Implements a real clock, a virtual one and a delay measured by either. The real clock reads and
 * sleeps on the same monotonic scale, so a deadline computed from NowMicros fits SleepUntil. The
 * virtual clock only moves a counter, which jumps over a pause when a look or a sleep meets one.
 */
#include "platform/clock.h"

#include <errno.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cstdio>

namespace {

uint64_t ToMicros(const timespec& ts) {
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

DateTime FromTm(const tm& t) {
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// 2000-01-01 00:00:00 UTC.
constexpr time_t kVirtualEpoch = 946684800;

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
  // The deadline is absolute, so a sleep cut short by a signal resumes with the same value and
  // does not drift.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void RealClock::TimeOfDay(int* seconds, int* hundredths) {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  *seconds = static_cast<int>(ts.tv_sec % 60);
  *hundredths = static_cast<int>(ts.tv_nsec / 10000000);
}

uint64_t VirtualClock::NowMicros() {
  if (now_ >= next_pause_) {
    now_ += pause_length_;
    TakePause();
  }
  return now_;
}

void VirtualClock::SleepUntil(uint64_t t) {
  if (t > now_) {
    if (t >= next_pause_) {
      // With a pause of 5000 at 1000, a sleep to 1100 ends at 6000, but one to 7000 ends on time.
      // The counter moves before TakePause, which skips every start up to it.
      now_ = std::max(t, next_pause_ + pause_length_);
      TakePause();
    } else {
      now_ = t;
    }
  }
}

void VirtualClock::PauseEvery(uint64_t first, uint64_t period, uint64_t length) {
  next_pause_ = first;
  pause_period_ = period;
  pause_length_ = length;
}

// The next pause begins at the first multiple of the period after this one
// that the clock has not passed.
void VirtualClock::TakePause() {
  // Starts passed over in one jump count as one pause. A period of 0 means a single pause, and
  // must return early because adding 0 would loop forever.
  ++pauses_taken_;
  if (pause_period_ == 0) {
    next_pause_ = UINT64_MAX;
    return;
  }
  while (next_pause_ <= now_) next_pause_ += pause_period_;
}

void VirtualClock::TimeOfDay(int* seconds, int* hundredths) {
  *seconds = static_cast<int>((now_ / 1000000u) % 60u);
  *hundredths = static_cast<int>((now_ / 10000u) % 100u);
}

DateTime RealClock::LocalDateTime() {
  time_t now = time(nullptr);
  tm t{};
  localtime_r(&now, &t);
  return FromTm(t);
}

DateTime VirtualClock::LocalDateTime() {
  time_t now = kVirtualEpoch + static_cast<time_t>(now_ / 1000000u);
  tm t{};
  // UTC keeps the result independent of the host's time zone.
  gmtime_r(&now, &t);
  return FromTm(t);
}

std::string DateTimeText(const DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year % 10000, t.month % 100,
                t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

namespace {

constexpr int kMsPerMinute = 60000;

int MsWithinMinute(Clock& clock) {
  int seconds = 0;
  int hundredths = 0;
  clock.TimeOfDay(&seconds, &hundredths);
  return seconds * 1000 + hundredths * 10;
}

}  // namespace

// The cap of 59990 is the last 10 ms step of a minute, so the elapsed time can still reach it.
TimeOfDayDelay StartTimeOfDayDelay(Clock& clock, uint16_t ms) {
  // The time of day repeats every minute, so a longer wait could never end.
  return {MsWithinMinute(clock), ms < kMsPerMinute ? ms : kMsPerMinute - 10};
}

unsigned TimeOfDayDelayLeftMs(Clock& clock, const TimeOfDayDelay& d) {
  int now = MsWithinMinute(clock);
  int elapsed = now - d.start_ms;
  // From 59500 to 200 is -59300, plus 60000 gives 700 ms. Whole minutes are not seen, so the
  // caller must look often enough to catch the end before the count wraps.
  if (now < d.start_ms) elapsed += kMsPerMinute;
  if (elapsed >= d.wanted_ms) return 0;
  return static_cast<unsigned>(d.wanted_ms - elapsed);
}
