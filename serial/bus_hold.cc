/*
 * Blocks the job-control stop signals around a bus request and passes line opening and closing on
 * to the latency hold. A stop that arrives while blocked stays pending until UnmaskInterrupts.
 * Masking does not nest: one unmask ends it.
 */
#include "serial/bus_hold.h"

#include <signal.h>

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGTTIN);
  sigaddset(&set, SIGTTOU);
  return set;
}

}  // namespace

void MaskInterrupts(BusHost&) {
  sigset_t set = StopSignals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void UnmaskInterrupts(BusHost&) {
  sigset_t set = StopSignals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void BusLineOpened(BusHost& p) {
  HoldForOpenLine(p.realtime, p.host.latency == LatencyHold::kHold);
}

void BusLineClosed(BusHost& p) { ReleaseForClosedLine(p.realtime); }
