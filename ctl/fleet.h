// The fleet form of read, program and verify: --device given more than
// once, or --devices FILE, and every unit is worked on at once, each in
// a process of its own (a fork of this one, running the single-device verb
// with its own record, serial device, exit guard and memory lock). The
// processes tell this one what they do over a pipe each (fleet_events.h);
// this one shows every unit (fleet_view.h), asks the question before
// programming once for all of them, hands Ctrl+C on (each unit stops after
// its block; a second time at once) and ends with the table and the highest
// exit status of any unit.
//
// Each unit's file names have {device} and {n} put in (fleet_units.h); an
// output (read -o) and a bus trace need one of them once there are several
// units, so that no two units write one file.
#ifndef CTL_FLEET_H_
#define CTL_FLEET_H_

#include <string_view>

#include "ctl/ctl.h"

// Runs verb on every unit; the exit status is 0 when every unit's was, else
// the highest of them. A unit's verb is one of kVerbRuns' (ctl_verbs.h).
int RunFleet(Ctl& ctl, int (*verb)(Ctl&));

#endif  // CTL_FLEET_H_
