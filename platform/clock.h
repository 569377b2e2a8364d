// Time, for every wait in the programs. The real clock sleeps on the
// monotonic clock; the virtual clock, for tests, advances at once, so a whole
// bus transfer runs in milliseconds of CPU and gives the same result each run.
#ifndef PLATFORM_CLOCK_H_
#define PLATFORM_CLOCK_H_

#include <cstdint>
#include <string>

// A moment of the local calendar, for names and log lines people read.
struct DateTime {
  int year = 2000;
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// "2024-01-31 23:59:59", as logs and traces stamp their lines.
std::string DateTimeText(const DateTime& t);

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds on a monotonic scale; only differences mean anything.
  virtual uint64_t NowMicros() = 0;
  // Returns once NowMicros() has reached t (at once when it already has).
  virtual void SleepUntil(uint64_t t) = 0;
  // Seconds and hundredths of the time of day, as the DOS clock gives them.
  virtual void TimeOfDay(int* seconds, int* hundredths) = 0;
  // The local date and time.
  virtual DateTime LocalDateTime() = 0;
};

class RealClock final : public Clock {
 public:
  RealClock();
  uint64_t NowMicros() override;
  void SleepUntil(uint64_t t) override;
  void TimeOfDay(int* seconds, int* hundredths) override;
  DateTime LocalDateTime() override;
};

class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint64_t start = 0) : now_(start) {}
  uint64_t NowMicros() override;
  void SleepUntil(uint64_t t) override;
  // The virtual day starts at midnight when the clock reads 0.
  void TimeOfDay(int* seconds, int* hundredths) override;
  // 1 January 2000 at midnight when the clock reads 0.
  DateTime LocalDateTime() override;
  void Advance(uint64_t us) { now_ += us; }

  // Stops the process for `length` us every `period` us from `first`, as a
  // stop signal or a host that takes the CPU away would. A sleep across the
  // start of a pause ends no sooner than the pause; a look at the clock
  // after the start (the process was running) finds the pause just over.
  void PauseEvery(uint64_t first, uint64_t period, uint64_t length);
  int PausesTaken() const { return pauses_taken_; }

 private:
  void TakePause();

  uint64_t now_;
  uint64_t next_pause_ = UINT64_MAX;
  uint64_t pause_period_ = 0;
  uint64_t pause_length_ = 0;
  int pauses_taken_ = 0;
};

// The programs' own delay, measured by the time of day as it always has
// been, counted across a minute's end: a wait of at most a minute.
struct TimeOfDayDelay {
  int start_ms = 0;   // within the minute
  int wanted_ms = 0;
};
TimeOfDayDelay StartTimeOfDayDelay(Clock& clock, uint16_t ms);
// What is left of the delay now; 0 once it is over.
unsigned TimeOfDayDelayLeftMs(Clock& clock, const TimeOfDayDelay& d);

#endif  // PLATFORM_CLOCK_H_
