// The lowest scheduling latency the host grants, for the length of a bus
// request: a repeater may drop a frame whose bytes come too far apart, and a
// dropped write frame is never detected, so each echo must be answered with
// the next byte at once even on a loaded machine.
//
// Within a request the process runs SCHED_FIFO, at a priority within
// RLIMIT_RTPRIO (or any, when privileged), with its memory locked the first
// time that is granted; where it is not, the request runs as before. The
// waits still sleep: nothing spins.
#ifndef PLATFORM_REALTIME_H_
#define PLATFORM_REALTIME_H_

struct RealtimeState {
  bool wanted = false;   // set by a program's main; tests leave it off
  bool refused = false;  // asked once and not granted: not asked again
  bool active = false;   // SCHED_FIFO now
  bool memory_locked = false;
  int priority = 0;      // the priority granted
};

// The priority asked for when RLIMIT_RTPRIO allows no less: above every
// ordinary thread, below the kernel's own real-time work.
constexpr int kBusRealtimePriority = 20;

void EnterRealtime(RealtimeState& rt);
void LeaveRealtime(RealtimeState& rt);

#endif  // PLATFORM_REALTIME_H_
