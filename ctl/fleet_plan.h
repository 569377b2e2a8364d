// The names each unit of the fleet form runs with ({device} and {n} put
// in), and everything its verb would refuse before touching the line, found
// out for every unit before any starts.
#ifndef CTL_FLEET_PLAN_H_
#define CTL_FLEET_PLAN_H_

#include <string_view>
#include <vector>

#include "ctl/ctl.h"
#include "ctl/fleet_units.h"
#include "ctl/fleet_view.h"

// Whether the options name several devices, or a list of them.
bool IsFleetRun(const CtlOptions& opt);
// Whether the verb works on several devices: read, program and verify.
bool IsFleetVerb(std::string_view verb);

// One run a unit of list, into units; false after saying what is wrong
// (nothing is then started).
bool PlanUnits(Ctl& ctl, const std::vector<FleetUnit>& list, std::vector<UnitRun>& units);

// One device: {device} and {n} in the names are put in as for unit 1 of
// that device (--device, or what HOST.INI has behind the port). False after
// saying what is wrong.
bool PutInSingleUnitNames(Ctl& ctl);

#endif  // CTL_FLEET_PLAN_H_
