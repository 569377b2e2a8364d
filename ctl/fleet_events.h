// What a unit's run in the fleet form tells the fleet: each a line on its
// pipe, a kind letter and tab-separated fields, with a backslash, a tab and
// a line end inside a field written "\\", "\t" and "\n", so that a message of
// several lines is still one event. The unit's run is rptctl's own
// single-device code: where it would print, it sends (CtlSay, CtlPrint,
// its progress, the question before programming), and the fleet's process
// shows it for every unit together. A line without its tab-separated
// fields may carry any byte, so an archive goes as it is.
#ifndef CTL_FLEET_EVENTS_H_
#define CTL_FLEET_EVENTS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/ctl_record.h"

enum class FleetEventKind : char {
  kPass = 'G',     // a transfer's blocks begin: its action ("Programming"), "writes" or "reads"
  kBlock = 'B',    // block done: action, block (from 1), blocks, seconds left
  kStep = 'F',     // a transfer went through: its summary line
  kSay = 'S',      // a message for the error stream, as CtlSay takes it
  kCommand = 'C',  // a command to paste: indent, command
  kPrint = 'P',    // a line of the verb's answer on the standard output
  kJson = 'J',     // the verb's JSON document
  kChanges = 'D',  // what programming changes: how many fields, then the preview's lines
  kAsk = 'Q',      // the question before programming; the answer comes on the unit's input
  kKept = 'K',     // the copy of what the repeater held: as the user names it, its path
  kEnd = 'E',      // status, adapter, controller version, verify, seconds
  // Served to a far rptctl (ctl/ctl_serve.h), what the unit would send over
  // the connection goes through the fleet, which alone holds it:
  kRecord = 'R',   // a history record: kind byte, far path, index line, archive bytes
  kPutBack = 'T',  // the copy that puts the repeater back, its path
  kSave = 'W',     // an output to write there: name, data directory, bytes; answered
};

struct FleetEvent {
  FleetEventKind kind = FleetEventKind::kSay;
  std::vector<std::string> fields;
  bool operator==(const FleetEvent&) const = default;
};

// The event as its line, line end included.
std::string EncodeFleetEvent(const FleetEvent& e);
// One line without its line end; false for a line that is no event.
bool DecodeFleetEvent(std::string_view line, FleetEvent& e);

// Whether this run is a unit of the fleet form.
inline bool InFleet(const Ctl& ctl) { return ctl.io.fleet_events >= 0; }

// Sends an event to the fleet. When the fleet's process has gone (its pipe
// broken) the unit is taken as interrupted: it stops after its block, as
// after Ctrl+C, and releases the line.
void SendFleetEvent(Ctl& ctl, FleetEventKind kind, std::vector<std::string> fields);

#endif  // CTL_FLEET_EVENTS_H_
