// The lowest latency the host grants while a bus line is open: a repeater
// drops a frame whose bytes come too far apart, and a dropped write frame
// is never heard of, so each echo must be answered with the next byte at
// once even on a loaded machine.
//
// From the line's open to its close (not request by request: the moments
// between two frames count too) the process runs SCHED_FIFO, at a priority
// within RLIMIT_RTPRIO (or any, when privileged), with its memory locked the
// first time that is granted; and it holds /dev/cpu_dma_latency at 0, so no
// CPU sleeps deeper than it can wake from at once. Both cost: the idle CPUs
// poll instead of halting while a line is open. Where either is not
// granted the program runs without it; nothing spins in either case.
#ifndef SERIAL_REALTIME_H_
#define SERIAL_REALTIME_H_

// What became of the request to hold the CPUs' wake-up latency at 0.
enum class DmaLatency { kNotAsked, kHeld, kRefused };

// What an open line gets on this host.
struct LatencyGrants {
  bool asked = false;  // the program wants them and LATENCY allows it
  bool realtime = false;
  int priority = 0;
  bool dma_latency = false;
};

struct RealtimeState {
  bool wanted = false;   // set by a program's main; tests leave it off
  bool refused = false;  // asked once and not granted: not asked again
  bool active = false;   // SCHED_FIFO now
  bool memory_locked = false;
  int priority = 0;      // the priority granted
  int open_lines = 0;    // lines open now; everything is held while above 0
  DmaLatency dma = DmaLatency::kNotAsked;
  LatencyGrants granted;  // what the last line open got
  int dma_fd = -1;       // held open while dma is kHeld
  const char* dma_path = "/dev/cpu_dma_latency";
};

// The priority asked for when RLIMIT_RTPRIO allows no less: above every
// ordinary thread, below the kernel's own real-time work.
constexpr int kBusRealtimePriority = 20;

void EnterRealtime(RealtimeState& rt);
void LeaveRealtime(RealtimeState& rt);

// A line was opened or closed: the first open takes SCHED_FIFO and the
// latency hold (when wanted, and allowed by HOST.INI's LATENCY), the last
// close gives back what was taken.
void HoldForOpenLine(RealtimeState& rt, bool allowed);
void ReleaseForClosedLine(RealtimeState& rt);

// For `rptctl info`: what a line opened now would get, tried (and given
// back at once) where nothing was asked yet.
LatencyGrants TryLatencyGrants(const RealtimeState& rt);

#endif  // SERIAL_REALTIME_H_
