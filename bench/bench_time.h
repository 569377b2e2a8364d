// The two clocks every benchmark reads: wall time to set against the
// protocol's minimum, and the CPU the whole process used for the same span.
#ifndef BENCH_BENCH_TIME_H_
#define BENCH_BENCH_TIME_H_

#include <sys/resource.h>
#include <time.h>

#include <cstdint>

inline double Seconds(clockid_t id = CLOCK_MONOTONIC) {
  timespec ts;
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// User and system time of this process, children not included.
inline double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  auto s = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
  };
  return s(ru.ru_utime) + s(ru.ru_stime);
}

// The monotonic clock in microseconds, and a sleep until such a time.
inline uint64_t NowUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

inline void SleepUntilUs(uint64_t t) {
  timespec ts{static_cast<time_t>(t / 1000000u), static_cast<long>(t % 1000000u * 1000u)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
  }
}

#endif  // BENCH_BENCH_TIME_H_
