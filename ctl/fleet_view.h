// What the fleet form knows of each unit as its run goes on, and how it
// shows them all: on a terminal one progress line a unit, updated in place,
// with messages printed above them; otherwise (a log, a pipe, ssh) one line
// a unit and event: a transfer begun, every tenth of its blocks, its end,
// each message (also on a terminal too small to hold a line a unit). At
// the end a table, and after Ctrl+C which units were done,
// which were stopped before anything was written, and which were
// interrupted while writing, with the line that puts each of those back.
#ifndef CTL_FLEET_VIEW_H_
#define CTL_FLEET_VIEW_H_

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ctl/ctl.h"
#include "ctl/fleet_events.h"
#include "ctl/fleet_units.h"
#include "files/archive_record.h"

struct UnitRun {
  FleetUnit unit;
  std::vector<std::string> files;  // its own names
  std::string output;
  std::string trace;
  ArchiveBytes codeplug{};  // what its files make, read before it starts
  bool loaded = false;
  // Its process, once started.
  pid_t pid = -1;
  int events = -1;      // what it tells, read here
  int answers = -1;     // the answer to the question, written here
  std::string pending;  // a line not yet whole
  // What it told so far.
  std::string pass;  // the transfer under way: "Programming"
  int block = 0;
  int blocks = 0;
  std::string left;  // seconds left in the transfer
  std::string step;  // the last transfer that went through
  bool asked = false;
  bool previewed = false;
  int changes = -1;
  std::vector<std::string> preview;
  bool wrote = false;               // a programming began: the repeater may hold a part
  std::string before;               // the copy of what it held, as the user names it
  std::string before_path;          // the same copy's path
  std::string restore;              // the command it said puts that back
  std::vector<std::string> answer;  // its lines of the standard output
  std::string json;
  bool ended = false;
  bool told_end = false;
  int status = -1;
  std::string adapter;
  std::string version;
  std::string verify;
  std::string seconds;
};

struct FleetView {
  bool terminal = false;         // progress lines updated in place on the error stream
  bool output_terminal = false;  // the standard output shares it
  bool quiet = false;
  bool dry_run = false;
  size_t drawn = 0;     // progress lines on the terminal now
  size_t label = 8;     // columns of a unit's name in them
  size_t columns = 79;  // of a progress line
};

// Sets the view up for the units: a terminal or not, the names' width.
void BeginFleetView(Ctl& ctl, FleetView& v, const std::vector<UnitRun>& units);

// What a unit's progress line says after its name.
std::string UnitProgressText(const UnitRun& u, bool dry_run);
// "done", "bus failure (3)", "interrupted (130)", ...
std::string UnitResultText(const UnitRun& u, bool dry_run);

// A unit's event has changed it: its line is drawn again, or (without a
// terminal) a line is printed when the event is worth one.
void ShowUnitEvent(Ctl& ctl, FleetView& v, const std::vector<UnitRun>& units, size_t i,
                   const FleetEvent& e);
// A unit's message (as CtlSay takes it), or a command to paste (indent
// given), on the error stream above the progress lines.
void ShowUnitMessage(Ctl& ctl, FleetView& v, const std::vector<UnitRun>& units, size_t i,
                     const std::string& text);
// The fleet's own message, as CtlSay takes it, above the progress lines.
void ShowFleetMessage(Ctl& ctl, FleetView& v, const std::vector<UnitRun>& units,
                      const std::string& text);
void ShowUnitCommand(Ctl& ctl, FleetView& v, const std::vector<UnitRun>& units,
                     const std::string& indent, const std::string& command);
// Lines for the standard output, above the progress lines.
void ShowAnswerLines(Ctl& ctl, FleetView& v, const std::vector<UnitRun>& units,
                     const std::vector<std::string>& lines);
// Takes the progress lines away (before a question) and draws them again.
void HideProgress(Ctl& ctl, FleetView& v);
void DrawProgress(Ctl& ctl, FleetView& v, const std::vector<UnitRun>& units);

// What programming changes, for every unit that read its repeater: units
// with the same changes together under one heading, or, when that would
// take more than kMaxPreviewBlock lines, one line a unit.
constexpr size_t kMaxPreviewBlock = 40;
std::vector<std::string> FleetPreviewLines(const std::vector<UnitRun>& units,
                                           const std::string& files_name);

// The table at the end: n, device, adapter, controller version, result,
// seconds, verify; every line within 80 columns.
std::vector<std::string> FleetTableLines(const std::vector<UnitRun>& units, bool dry_run);

// After Ctrl+C: the units done, not done and interrupted.
std::string FleetStopText(const std::vector<UnitRun>& units);

// "ttyUSB0, ttyUSB1 and 6 more" for a question or a heading.
std::string UnitWords(const std::vector<const UnitRun*>& units, size_t at_most);

#endif  // CTL_FLEET_VIEW_H_
