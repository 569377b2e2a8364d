#include "ctl/ctl.h"

#include <algorithm>
#include <cstdio>

#include "ctl/fleet_events.h"
#include "platform/text_wrap.h"
#include "platform/visible_text.h"
#include "serial/serial_port.h"

// A message may go on over indented lines of its own ("\n  ..."); every
// other control byte in it is shown, and each line is broken to fit.
void CtlSay(Ctl& ctl, const std::string& text) {
  if (InFleet(ctl)) return SendFleetEvent(ctl, FleetEventKind::kSay, {text});
  std::fprintf(ctl.io.err, "%s\n", WrapText(VisibleLines(text)).c_str());
}

int CtlFail(Ctl& ctl, int code, const std::string& message) {
  CtlSay(ctl, "rptctl: " + message);
  return code;
}

void CtlNote(Ctl& ctl, const std::string& message) {
  if (ctl.opt.quiet) return;
  CtlSay(ctl, "rptctl: " + message);
}

void CtlWarn(Ctl& ctl, const std::string& message) {
  CtlSay(ctl, "rptctl: warning: " + message);
}

void CtlPrint(Ctl& ctl, const std::string& line) {
  if (InFleet(ctl)) return SendFleetEvent(ctl, FleetEventKind::kPrint, {line});
  std::fprintf(ctl.io.out, "%s\n", VisibleText(line).c_str());
}

void CtlSayCommand(Ctl& ctl, const std::string& indent, const std::string& command) {
  if (InFleet(ctl)) return SendFleetEvent(ctl, FleetEventKind::kCommand, {indent, command});
  std::fprintf(ctl.io.err, "%s%s\n", indent.c_str(), VisibleText(command).c_str());
}

int FinishCtl(Ctl& ctl, int status) {
  CloseSerialPorts(ctl.platform);  // should RunCtl not have come so far
  bool lost = false;
  for (const std::string& w : TakeSerialWarnings(ctl.platform)) {
    lost = true;
    if (std::find(ctl.warnings_told.begin(), ctl.warnings_told.end(), w) != ctl.warnings_told.end())
      continue;
    CtlFail(ctl, kExitBus, w);
  }
  return lost && status == kExitOk ? kExitBus : status;
}
