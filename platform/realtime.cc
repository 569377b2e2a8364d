#include "platform/realtime.h"

#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

namespace {

int GrantablePriority() {
  rlimit rl{};
  int wanted = kBusRealtimePriority;
  if (getrlimit(RLIMIT_RTPRIO, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur > 0) {
    wanted = std::min(wanted, static_cast<int>(rl.rlim_cur));
  }
  return std::clamp(wanted, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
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
  sched_setscheduler(0, SCHED_OTHER | SCHED_RESET_ON_FORK, &sp);
  rt.active = false;
  errno = saved;
}
