/*
 * Takes and gives back real-time scheduling, locked memory and the CPU latency hold, counted by
 * open lines in one RealtimeState. The first open asks for them and the last close returns the
 * scheduling and the hold; the memory stays locked. A refusal is remembered in the state and not
 * asked again, and errno is kept throughout, so callers need not care whether anything was
 * granted.
 */
#include "serial/realtime.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace {

int GrantablePriority() {
  rlimit rl{};
  int wanted = kBusRealtimePriority;
  // A limit of 10 gives 10 instead of 20. A limit of 0 leaves 20 standing, since a privileged
  // process may still be granted it; others are refused by the scheduler call.
  if (getrlimit(RLIMIT_RTPRIO, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur > 0) {
    wanted = std::min(wanted, static_cast<int>(rl.rlim_cur));
  }
  return std::clamp(wanted, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
}

// The kernel keeps the request for as long as the file stays open.
int OpenDmaLatency(const char* path) {
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  int32_t zero = 0;
  if (write(fd, &zero, sizeof zero) != static_cast<ssize_t>(sizeof zero)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void EnterRealtime(RealtimeState& rt) {
  if (!rt.wanted || rt.refused || rt.active) return;
  int saved = errno;
  sched_param sp{};
  sp.sched_priority = rt.priority != 0 ? rt.priority : GrantablePriority();
  // A child started meanwhile (none is) would not inherit it.
  if (sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &sp) != 0) {
    rt.refused = true;
    errno = saved;
    return;
  }
  rt.active = true;
  rt.priority = sp.sched_priority;
  // A page fault in the middle of a frame costs as much as a preemption.
  if (!rt.memory_locked) rt.memory_locked = mlockall(MCL_CURRENT | MCL_FUTURE) == 0;
  errno = saved;
}

void LeaveRealtime(RealtimeState& rt) {
  if (!rt.active) return;
  int saved = errno;
  sched_param sp{};
  // The reset-on-fork flag is kept because an unprivileged process may not clear it once set, and
  // the call would fail.
  sched_setscheduler(0, SCHED_OTHER | SCHED_RESET_ON_FORK, &sp);
  rt.active = false;
  errno = saved;
}

void HoldForOpenLine(RealtimeState& rt, bool allowed) {
  // Every open is counted, even one that asks for nothing, so that each close has its match.
  if (rt.open_lines++ > 0) return;
  rt.granted = LatencyGrants{};
  if (!rt.wanted || !allowed) return;
  rt.granted.asked = true;
  EnterRealtime(rt);
  if (rt.dma != DmaLatency::kRefused) {
    int saved = errno;
    rt.dma_fd = OpenDmaLatency(rt.dma_path);
    rt.dma = rt.dma_fd >= 0 ? DmaLatency::kHeld : DmaLatency::kRefused;
    errno = saved;
  }
  rt.granted.realtime = rt.active;
  rt.granted.priority = rt.active ? rt.priority : 0;
  rt.granted.dma_latency = rt.dma == DmaLatency::kHeld;
}

void ReleaseForClosedLine(RealtimeState& rt) {
  // A close without an open stops at the first test, so the count never goes below 0.
  if (rt.open_lines == 0 || --rt.open_lines > 0) return;
  LeaveRealtime(rt);
  if (rt.dma_fd >= 0) {
    int saved = errno;
    close(rt.dma_fd);
    errno = saved;
    rt.dma_fd = -1;
    // Only a hold that was granted returns to kNotAsked; kRefused stays, and later opens do not
    // try again.
    rt.dma = DmaLatency::kNotAsked;
  }
}

LatencyGrants TryLatencyGrants(const RealtimeState& rt) {
  LatencyGrants g;
  g.asked = true;
  if (rt.active) {
    g.realtime = true;
    g.priority = rt.priority;
  } else if (!rt.refused) {
    // The trial runs on a state of its own, so a refusal here does not mark rt as refused.
    RealtimeState probe;
    probe.wanted = true;
    probe.memory_locked = true;  // only asking: nothing is locked
    EnterRealtime(probe);
    g.realtime = probe.active;
    g.priority = probe.priority;
    LeaveRealtime(probe);
  }
  if (rt.dma == DmaLatency::kHeld) {
    g.dma_latency = true;
  } else if (rt.dma == DmaLatency::kNotAsked) {
    int saved = errno;
    // Only the permission is asked; opening and writing the file would already change the host's
    // latency.
    g.dma_latency = access(rt.dma_path, W_OK) == 0;
    errno = saved;
  }
  return g;
}
