// rptctl's record: one run is one command (a verb) on it, and a test builds
// it fresh with its own output streams.
//
// Exit status: 0 done, 1 the codeplugs differ (verify, diff, a program's
// dry run or read-back), 2 a usage or file error, 3 a bus failure on a line
// in use, 4 the line could not be used at all (the device missing, not
// permitted, not a serial device, or held by another program), 130 after
// Ctrl+C.
#ifndef CTL_CTL_RECORD_H_
#define CTL_CTL_RECORD_H_

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/archive_record.h"
#include "platform/files.h"
#include "platform/host_config.h"
#include "serial/serial_port.h"

struct ServeLink;

enum CtlExit : int {
  kExitOk = 0,
  kExitDifferent = 1,
  kExitUsage = 2,
  kExitBus = 3,
  kExitLine = 4,
  kExitInterrupted = 130,
};

// What the command line asked for.
struct CtlOptions {
  std::string verb;
  std::string folder;  // -C: run as if started there
  std::string port;    // --port COM1|COM2, empty: INSTALL.DTA's
  std::string device;  // --device, empty: HOST.INI's
  // Every --device, in the order given, and --devices FILE: more than
  // one device, or a list, is the fleet form (ctl/fleet.h); device is then
  // each unit's own in its run.
  std::vector<std::string> devices;
  std::string devices_file;
  std::string trace;   // --trace, empty: HOST.INI's
  bool quiet = false;
  std::string description;  // --description for an archive that read writes
  bool description_given = false;
  std::string output;  // -o
  std::vector<std::string> files;
  std::vector<std::string> against;  // export --against: the base files
  bool stats = false;      // trace --stats
  bool no_backup = false;  // program, restore
  bool no_verify = false;
  bool yes = false;
  bool dry_run = false;  // program, restore: show what would change, change nothing
  bool json = false;     // info, probe, verify, diff, history, trace --stats
  // --remote [USER@]HOST[:FOLDER]: run the verb by the rptctl there, through
  // the remote shell command --rsh (RPTCTL_RSH, ssh), which runs the
  // rptctl --remote-rptctl names there.
  std::string remote;
  std::string rsh;
  std::string remote_rptctl;
};

struct CtlIo {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  std::FILE* in = stdin;  // the answer to the question before programming
  bool input_is_terminal = false;
  bool error_is_terminal = false;
  // The standard output was closed when the program started (main puts
  // /dev/null in its place, so no file opened later takes its number).
  bool output_closed = false;
  Clock* clock = nullptr;  // every wait of the bus
  // Set when Ctrl+C was pressed (by the SIGINT handler main installs, or by
  // a test); a transfer stops at the next block.
  volatile std::sig_atomic_t* interrupted = nullptr;
  // In a unit's run of the fleet form: the pipe its events go to instead
  // of the output streams (ctl/fleet_events.h); -1 otherwise.
  int fleet_events = -1;
  // There too: the codeplug its files make, read by the fleet before any
  // unit started (LoadForVerb takes it).
  const ArchiveBytes* preloaded = nullptr;
  // For tests: called before each transfer with what it is for ("Reading",
  // "Programming"), so that a test can change the repeater in between.
  std::function<void(BusHost&, std::string_view)> before_transfer;
  // Set while this run is the far side of a remote run (ctl/ctl_serve.h):
  // the streams above are the near side's, and so are the files the
  // command line names.
  ServeLink* link = nullptr;
};

// What a run found out about the repeater, for the fleet's table.
struct CtlOutcome {
  int port = 0;          // 0 COM1, 1 COM2, once the line was set up
  bool line_set_up = false;
  std::string version;   // the controller version read, "2.5"
  std::string verify;    // "same", "differs", "off" (--no-verify); empty: not compared
  int changes = -1;      // fields programming changes, once shown
  uint64_t asked_us = 0; // how long the question waited for its answer
};

struct Ctl {
  CtlIo io;
  CtlOutcome outcome;
  CtlOptions opt;
  HostConfig host;  // HOST.INI, with --device and --trace applied
  FileSystem files;
  BusHost platform;  // for the bus: no screen, no terminal
  // Warnings of the line (serial/serial_port.h) a verb has told of
  // already: the end of the run does not say them again.
  std::vector<std::string> warnings_told;
};

#endif  // CTL_CTL_RECORD_H_
