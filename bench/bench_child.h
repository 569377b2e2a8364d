// Figures measured in a process of their own, so that benchmarks that
// sleep nearly all the time can run side by side: the child runs the
// measurement and sends its record (plain bytes) back through a pipe.
#ifndef BENCH_BENCH_CHILD_H_
#define BENCH_BENCH_CHILD_H_

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

// Whole records through a pipe; false when the other end went away first.
inline bool SendAll(int fd, const void* from, size_t size) {
  const auto* bytes = static_cast<const char*>(from);
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

inline bool ReceiveAll(int fd, void* to, size_t size) {
  auto* bytes = static_cast<char*>(to);
  while (size > 0) {
    ssize_t n = read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Samples as their count, then the samples; no more than `most` are taken.
inline bool SendSamples(int fd, const std::vector<uint32_t>& samples) {
  uint32_t count = static_cast<uint32_t>(samples.size());
  return SendAll(fd, &count, sizeof count) &&
         SendAll(fd, samples.data(), samples.size() * sizeof(uint32_t));
}

inline bool ReceiveSamples(int fd, std::vector<uint32_t>& samples, size_t most) {
  uint32_t count = 0;
  samples.clear();
  if (!ReceiveAll(fd, &count, sizeof count) || count > most) return false;
  samples.resize(count);
  return ReceiveAll(fd, samples.data(), samples.size() * sizeof(uint32_t));
}

struct ChildRun {
  pid_t pid = -1;
  int pipe = -1;
};

template <typename Record, typename Measure>
ChildRun StartChild(Measure&& measure) {
  static_assert(std::is_trivially_copyable_v<Record>);
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Record record = measure();
    ssize_t n = write(fds[1], &record, sizeof record);
    _exit(n == static_cast<ssize_t>(sizeof record) ? 0 : 1);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

// Waits for the child; false when it sent no whole record.
template <typename Record>
bool EndChild(ChildRun& run, Record& out) {
  if (run.pipe < 0) return false;
  ssize_t n = read(run.pipe, &out, sizeof out);
  close(run.pipe);
  waitpid(run.pid, nullptr, 0);
  run = {};
  return n == static_cast<ssize_t>(sizeof out);
}

#endif  // BENCH_BENCH_CHILD_H_
