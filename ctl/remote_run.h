// rptctl --remote [USER@]HOST[:FOLDER] VERB ...: the near side of a remote
// run. It starts the far rptctl beside the repeater through the remote
// shell command (--rsh, RPTCTL_RSH, or ssh; ctl/remote_command.h) and
// serves it over that one connection (ctl/remote_frames.h): what the verb
// prints comes out here as it is made, a question is answered here, the
// files the command line names are read and written here, each history
// record it keeps there is kept in this folder's history too (its name and
// index line carrying the host), Ctrl+C here stops it after its current
// block, and its exit status is this run's.
//
// Nothing else of this computer is the far side's to ask for: a file the
// command line does not name is refused, and records go only into this
// history under names made here. What comes from the far side is shown as
// any text from outside is.
//
// A far side that cannot be started (no remote shell command, no rptctl
// there, another version) ends the run with status 4, nothing sent to the
// repeater; a connection that ends before the far side has told its exit
// status ends it with 3, naming the copy there of what the repeater held.
#ifndef CTL_REMOTE_RUN_H_
#define CTL_REMOTE_RUN_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ctl/ctl.h"
#include "ctl/remote_command.h"
#include "ctl/remote_frames.h"

// The remote shell command when neither --rsh nor RPTCTL_RSH names one.
constexpr const char* kDefaultRemoteShell = "ssh";
// The rptctl the far side's shell runs when --remote-rptctl names none.
constexpr const char* kDefaultRemoteRptctl = "rptctl";
// The package that puts rptctl on a computer.
constexpr const char* kRptctlPackage = "rptsuite";

// A before-copy of the far side's history: its path there, its copy here
// ("" when none was kept) and the device of the repeater it came from.
struct BeforeCopy {
  std::string far_path;
  std::string near_path;
  std::string device;
};

// What the near side knows of its run.
struct NearRun {
  explicit NearRun(Ctl& c) : ctl(c) {}
  Ctl& ctl;
  RemotePlace place;
  std::vector<std::string> words;  // the command line the far side runs

  std::string to_far;  // bytes waiting to go
  FrameReader from_far;
  bool hello = false;
  uint32_t far_protocol = 0;
  std::string far_version;
  bool refused = false;  // another version: nothing more is asked of it
  std::optional<int> exit_status;  // the far side has ended: what waits goes, then nothing
  bool interrupt_sent = false;

  // A question of the far side waiting for what is typed here.
  bool input_wanted = false;
  size_t input_most = 0;
  bool input_ended = false;
  bool standard_input_taken = false;  // "-" was read, once

  // Each copy the far side kept of what a repeater held before it was
  // programmed, and its copy here.
  std::vector<BeforeCopy> before_copies;
  bool output_is_terminal = false;
};

// Runs the verb of the command line at the far side; the exit status.
int RunRemote(Ctl& ctl, int argc, const char* const* argv);

// Takes one frame from the far side (ctl/remote_requests.cc): prints it,
// answers it or keeps what it brings. False for one that makes no sense.
bool TakeFarFrame(NearRun& n, const Frame& f);
// Queues a frame for the far side.
void SendToFar(NearRun& n, FrameKind kind, const std::string& payload);
// The command that puts the far side's before-copy back into the repeater
// it came from, with its copy here when there is one.
std::string NearRestoreCommand(const NearRun& n, const BeforeCopy& copy);

#endif  // CTL_REMOTE_RUN_H_
