/*
 * Settles, before any unit starts, what each one runs with. PlanUnits first refuses what is wrong
 * for the whole run, then builds one UnitRun per listed unit, with its own names and, for verbs
 * other than read, its codeplug already loaded. A run on one device that is not in the fleet form
 * gets its names from PutInSingleUnitNames instead, which changes the options in place.
 */
#include "ctl/fleet_plan.h"

#include <algorithm>
#include <string>

#include "ctl/ctl_files.h"
#include "ctl/ctl_program.h"
#include "ctl/ctl_setup.h"
#include "ctl/ctl_verbs.h"

namespace {

bool AnyPattern(const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(),
                     [](const std::string& n) { return HasUnitPattern(n); });
}

}  // namespace

bool IsFleetRun(const CtlOptions& opt) {
  // A devices file makes a fleet run even when it lists one device, which is why PlanUnits tests
  // list.size() separately.
  return opt.devices.size() > 1 || !opt.devices_file.empty();
}

bool IsFleetVerb(std::string_view verb) {
  return verb == "read" || verb == "program" || verb == "verify";
}

bool PlanUnits(Ctl& ctl, const std::vector<FleetUnit>& list, std::vector<UnitRun>& units) {
  const bool several = list.size() > 1;
  const std::string& trace = ctl.host.trace_file;
  if (several && !trace.empty() && !HasUnitPattern(trace)) {
    CtlFail(ctl, kExitUsage,
            "the bus trace " + trace +
                ": with several devices its name needs {device} or {n}, so that each unit "
                "has its own; nothing was started");
    return false;
  }
  if (ctl.io.link != nullptr && !ctl.opt.trace.empty()) {
    CtlFail(ctl, kExitUsage,
            "--trace over --remote works on one device; with several, HOST.INI's TRACE there "
            "(with {device} or {n}) keeps each unit's trace there; nothing was started");
    return false;
  }
  if (std::find(ctl.opt.files.begin(), ctl.opt.files.end(), "-") != ctl.opt.files.end()) {
    CtlFail(ctl, kExitUsage,
            "- (the standard input) can be read only once, not by every unit: name a file; "
            "nothing was started");
    return false;
  }
  const bool to_stream = ctl.opt.output.empty() || ctl.opt.output == "-";
  // Output to the stream is refused even for a single listed unit; a fixed file name only from two
  // units on.
  if (ctl.opt.verb == "read" && (to_stream || (several && !HasUnitPattern(ctl.opt.output)))) {
    CtlFail(ctl, kExitUsage,
            "-o " + (ctl.opt.output.empty() ? std::string("-") : ctl.opt.output) +
                ": with several devices the name needs {device} or {n} (-o {device}.UDT); "
                "nothing was started");
    return false;
  }
  const bool own_files = AnyPattern(ctl.opt.files);
  for (const FleetUnit& u : list) {
    UnitRun r;
    r.unit = u;
    r.files = UnitNames(ctl.opt.files, u);
    r.output = UnitName(ctl.opt.output, u);
    r.trace = UnitName(trace, u);
    // As with CheckReadOutput, -1 means go on; 0 or more is an exit status.
    int code = -1;
    if (ctl.opt.verb == "read") {
      // With "{n}.UDT", unit 2 is checked for "2.UDT", the name it will write.
      code = CheckReadOutput(ctl, r.output.empty() ? std::string("-") : r.output);
    } else if (own_files || u.n == 1) {
      code = ctl.opt.verb == "program" ? CheckProgramInput(ctl, r.files, "program", r.codeplug)
             : LoadForVerb(ctl, r.files, r.codeplug) ? -1
                                                     : kExitUsage;
      // RunUnit hands a loaded codeplug to the verb as preloaded.
      r.loaded = code < 0;
    } else {
      // The same files for every unit, read once.
      r.codeplug = units.front().codeplug;
      r.loaded = true;
    }
    if (code >= 0) {
      // Files shared by all units fail at unit 1 for all alike, so no unit is named then.
      if (own_files || ctl.opt.verb == "read")
        CtlSay(ctl, "rptctl: so unit " + std::to_string(u.n) + " (" + u.named_by +
                        ") cannot be started, and none was");
      return false;
    }
    units.push_back(std::move(r));
  }
  return true;
}

bool PutInSingleUnitNames(Ctl& ctl) {
  if (!IsFleetVerb(ctl.opt.verb)) return true;
  // Without a pattern the setup is not resolved here, so this step cannot fail.
  if (!AnyPattern(ctl.opt.files) && !HasUnitPattern(ctl.opt.output) &&
      !HasUnitPattern(ctl.host.trace_file))
    return true;
  CtlSetup setup;
  if (!ResolveSetup(ctl, setup)) return false;
  FleetUnit u;
  u.n = 1;
  u.device = setup.device;
  u.word = DeviceWord(setup.device);
  ctl.opt.files = UnitNames(ctl.opt.files, u);
  ctl.opt.output = UnitName(ctl.opt.output, u);
  ctl.host.trace_file = UnitName(ctl.host.trace_file, u);
  return true;
}
