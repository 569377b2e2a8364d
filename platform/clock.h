// Time, for every wait in the programs. The real clock sleeps on the
// monotonic clock; the virtual clock, for tests, advances at once, so a whole
// bus transfer runs in milliseconds of CPU and gives the same result each run.
#ifndef PLATFORM_CLOCK_H_
#define PLATFORM_CLOCK_H_

#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  // Microseconds on a monotonic scale; only differences mean anything.
  virtual uint64_t NowMicros() = 0;
  // Returns once NowMicros() has reached t (at once when it already has).
  virtual void SleepUntil(uint64_t t) = 0;
  // Seconds and hundredths of the time of day, as the DOS clock gives them.
  virtual void TimeOfDay(int* seconds, int* hundredths) = 0;
};

class RealClock final : public Clock {
 public:
  RealClock();
  uint64_t NowMicros() override;
  void SleepUntil(uint64_t t) override;
  void TimeOfDay(int* seconds, int* hundredths) override;
};

class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint64_t start = 0) : now_(start) {}
  uint64_t NowMicros() override { return now_; }
  void SleepUntil(uint64_t t) override {
    if (t > now_) now_ = t;
  }
  // The virtual day starts at midnight when the clock reads 0.
  void TimeOfDay(int* seconds, int* hundredths) override;
  void Advance(uint64_t us) { now_ += us; }

 private:
  uint64_t now_;
};

#endif  // PLATFORM_CLOCK_H_
