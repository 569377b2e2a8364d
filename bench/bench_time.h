// The two clocks every benchmark reads: wall time to set against the
// protocol's minimum, and the CPU the whole process used for the same span.
#ifndef BENCH_BENCH_TIME_H_
#define BENCH_BENCH_TIME_H_

#include <sys/resource.h>
#include <time.h>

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

#endif  // BENCH_BENCH_TIME_H_
