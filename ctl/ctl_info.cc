// info: what the folder's files say, checked as far as can be done without
// opening the line.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ctl/ctl_setup.h"
#include "ctl/ctl_verbs.h"
#include "files/history.h"

namespace {

constexpr int kLabelWidth = 16;
constexpr const char* kHelpFileName = "ZN4HELP.DTA";

void Line(Ctl& ctl, const std::string& label, const std::string& value) {
  std::string padded = label;
  padded.resize(std::max(label.size(), size_t{kLabelWidth}), ' ');
  CtlPrint(ctl, padded + value);
}

std::string Hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

std::string DirectoryState(const std::string& path, const char* missing = "missing") {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return missing;
  if (!S_ISDIR(st.st_mode)) return "not a directory";
  return ::access(path.c_str(), W_OK) == 0 ? "exists, writable" : "exists, NOT writable";
}

std::string Shown(const std::string& host_path) { return host_path.empty() ? "." : host_path; }

// The kernel driver behind a tty ("ftdi_sio", "cp210x", "cdc_acm"), which
// says what kind of adapter it is; empty when the system does not say.
std::string DriverOf(const std::string& device) {
  char real[4096];
  if (::realpath(device.c_str(), real) == nullptr) return {};
  std::string name = real;
  name = name.substr(name.rfind('/') + 1);
  std::string link = "/sys/class/tty/" + name + "/device/driver";
  char target[4096];
  ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  std::string driver(target, static_cast<size_t>(n));
  return driver.substr(driver.rfind('/') + 1);
}

std::string VirtualDescription(const VirtualSettings& v) {
  std::string out = "the virtual repeater";
  if (!v.power) out += ", powered off";
  if (v.busy == VirtualBusy::kStuck) out += ", busy line stuck";
  if (v.busy == VirtualBusy::kAfterWrite) out += ", busy after every write";
  if (v.noise > 0) out += ", noise " + std::to_string(v.noise);
  if (v.drop > 0) out += ", drops " + std::to_string(v.drop);
  if (v.bad_check > 0) out += ", bad checks " + std::to_string(v.bad_check);
  out += v.memory_file.empty() ? ", factory memory each run" : ", memory in " + v.memory_file;
  return out;
}

}  // namespace

int VerbInfo(Ctl& ctl) {
  CtlSetup setup;
  if (!ResolveSetup(ctl, setup)) return kExitUsage;
  char cwd[4096];
  Line(ctl, "folder", ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?");
  std::string install = setup.install_found ? "found" : "not found: rptprog takes COM1 and C:";
  if (!setup.install_problem.empty()) install = "cannot be read in full: " + setup.install_problem;
  Line(ctl, "INSTALL.DTA", install);
  std::string port = PortName(setup.port) + " (port word " + Hex4(setup.port_word) + ")";
  if (!ctl.opt.port.empty()) port += ", from --port";
  Line(ctl, "port", port);

  std::string device = setup.device;
  if (IsVirtualDevice(device)) {
    device += ": " + VirtualDescription(ctl.host.virtual_repeater);
  } else {
    std::string problem = DeviceProblemText(device);
    std::string driver = DriverOf(device);
    std::string kind =
        driver.empty() ? "a serial device" : "a serial device (driver " + driver + ")";
    device += ": " + (problem.empty() ? kind + ", usable" : problem);
  }
  if (!ctl.opt.device.empty()) device += " (from --device)";
  Line(ctl, "device", device);

  std::string data = setup.data_directory;
  std::string data_host = HostPathOf(ctl.host, setup.data_directory, "");
  data +=
      " = " + Shown(data_host) + " (" + DirectoryState(data_host.empty() ? "." : data_host) + ")";
  Line(ctl, "data directory", data);

  std::string drives;
  for (size_t d = 0; d < ctl.host.drives.size(); ++d) {
    if (ctl.host.drives[d].empty()) continue;
    if (!drives.empty()) drives += ", ";
    drives += std::string(1, static_cast<char>('A' + d)) + ": = " + ctl.host.drives[d];
  }
  drives += drives.empty() ? "every drive is the folder itself" : "; the others are the folder";
  Line(ctl, "drives", drives);

  std::string history = HistoryFolderOf(ctl.host, ctl.files);
  Line(ctl, "history",
       history.empty()
           ? "off: program keeps no copy of what the repeater held"
           : history + " (" + DirectoryState(history, "not there yet; made when first needed") +
                 ")");
  Line(ctl, "bus trace", ctl.host.trace_file.empty() ? "none" : ctl.host.trace_file);
  Line(ctl, "help file",
       std::string(kHelpFileName) + (::access(kHelpFileName, R_OK) == 0 ? " found" : " not found"));
  Line(ctl, "HOST.INI",
       ::access("HOST.INI", R_OK) != 0 ? "not found: every default"
       : ctl.host.notices.empty()
           ? "found"
           : "found, with " + std::to_string(ctl.host.notices.size()) + " warnings (above)");
  return kExitOk;
}
