// Figures measured in a process of their own, so that benchmarks that
// sleep nearly all the time can run side by side: the child runs the
// measurement and sends its record (plain bytes) back through a pipe.
#ifndef BENCH_BENCH_CHILD_H_
#define BENCH_BENCH_CHILD_H_

#include <sys/wait.h>
#include <unistd.h>

#include <type_traits>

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
