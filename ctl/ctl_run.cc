#include "ctl/ctl_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "ctl/ctl_command_line.h"
#include "ctl/ctl_serve.h"
#include "ctl/ctl_verbs.h"
#include "ctl/fleet.h"
#include "ctl/fleet_events.h"
#include "ctl/fleet_plan.h"
#include "ctl/remote_run.h"
#include "serial/serial_port.h"

namespace {

constexpr const char* kHostIniName = "HOST.INI";

// Where a verb's answer goes: read and export write the standard output
// only when no -o names a file.
enum class VerbOutput : uint8_t { kAlways, kWithoutOutputFile, kNever };

struct VerbRun {
  std::string_view name;
  int (*run)(Ctl&);
  bool reads_host_ini;
  VerbOutput output;
};

constexpr std::array<VerbRun, 11> kVerbRuns = {{
    {"read", VerbRead, true, VerbOutput::kWithoutOutputFile},
    {"program", VerbProgram, true, VerbOutput::kAlways},
    {"restore", VerbRestore, true, VerbOutput::kAlways},
    {"verify", VerbVerify, true, VerbOutput::kAlways},
    {"history", VerbHistory, true, VerbOutput::kAlways},
    {"probe", VerbProbe, true, VerbOutput::kAlways},
    {"export", VerbExport, true, VerbOutput::kWithoutOutputFile},
    {"import", VerbImport, true, VerbOutput::kNever},
    {"diff", VerbDiff, true, VerbOutput::kAlways},
    {"trace", VerbTrace, false, VerbOutput::kAlways},
    {"info", VerbInfo, true, VerbOutput::kAlways},
}};

bool WritesStandardOutput(const VerbRun& v, const CtlOptions& opt) {
  switch (v.output) {
    case VerbOutput::kAlways:
      return true;
    case VerbOutput::kWithoutOutputFile:
      return opt.output.empty() || opt.output == "-";
    case VerbOutput::kNever:
      return false;
  }
  return true;
}

// Goes back to the directory the run started in, whatever way it ends.
struct DirectoryKeeper {
  int fd = -1;
  ~DirectoryKeeper() {
    if (fd < 0) return;
    if (::fchdir(fd) != 0) {
      // Nothing to be done: the process ends with the run.
    }
    ::close(fd);
  }
};

int RunVerb(Ctl& ctl) {
  for (const VerbRun& v : kVerbRuns) {
    if (v.name != ctl.opt.verb) continue;
    // Its answer would be lost: nothing is done for it, the repeater not read.
    if (ctl.io.output_closed && WritesStandardOutput(v, ctl.opt))
      return CtlFail(ctl, kExitUsage,
                     "the standard output is closed, so " + ctl.opt.verb +
                         " could not give its answer; nothing was done");
    if (v.reads_host_ini) {
      LoadHostConfig(ctl.host, kHostIniName, ctl.platform.serial.virtual_keys);
      for (const std::string& n : ctl.host.notices) CtlWarn(ctl, n);
    }
    if (!ctl.opt.trace.empty()) ctl.host.trace_file = ctl.opt.trace;
    if (IsFleetRun(ctl.opt)) {
      if (!IsFleetVerb(v.name))
        return CtlFail(ctl, kExitUsage,
                       "several devices: only read, program and verify work on each unit; " +
                           ctl.opt.verb + " takes one --device");
      return RunFleet(ctl, v.run);
    }
    if (!PutInSingleUnitNames(ctl)) return kExitUsage;
    return v.run(ctl);
  }
  return CtlFail(ctl, kExitUsage, "no such command: " + ctl.opt.verb);
}

// A status that says the output was given is wrong when it never arrived (a
// full disk, a closed pipe): a script must not take a lost report for one.
int OutputChecked(Ctl& ctl, int code) {
  const bool lost = std::fflush(ctl.io.out) != 0 || std::ferror(ctl.io.out) != 0;
  if (lost && (code == kExitOk || code == kExitDifferent))
    return CtlFail(ctl, kExitUsage, "cannot write the standard output");
  return code;
}

}  // namespace

int RunCtl(Ctl& ctl, int argc, const char* const* argv) {
  if (IsServeCall(argc, argv)) return ServeCtl(ctl, argc, argv, RunCtl);
  int parsed = ParseCtlCommandLine(ctl, argc, argv);
  if (parsed >= 0) return OutputChecked(ctl, parsed);
  DirectoryKeeper keeper;
  if (!ctl.opt.folder.empty()) {
    keeper.fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (::chdir(ctl.opt.folder.c_str()) != 0)
      return CtlFail(ctl, kExitUsage, "-C " + ctl.opt.folder + ": " + std::strerror(errno));
  }
  const int status = ctl.opt.remote.empty() ? RunVerb(ctl) : RunRemote(ctl, argc, argv);
  // Put back while still in the folder of -C: the virtual repeater's memory
  // file, written back now, is named from there.
  CloseSerialPorts(ctl.platform);
  return OutputChecked(ctl, status);
}
