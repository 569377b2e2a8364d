// info: what the folder's files say, checked as far as can be done without
// opening the line.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ctl/ctl_json.h"
#include "ctl/ctl_setup.h"
#include "ctl/line_grants.h"
#include "ctl/ctl_verbs.h"
#include "files/history.h"
#include "serial/serial_port.h"

namespace {

constexpr size_t kLabelWidth = 16;
constexpr const char* kHelpFileName = "ZN4HELP.DTA";

// The larger of the two sizes is taken because resize would cut a longer label. "data directory"
// has 14 characters and gets two blanks; a label of 16 or more would meet its value with none
// between.
void Line(Ctl& ctl, const std::string& label, const std::string& value) {
  std::string padded = label;
  padded.resize(std::max(label.size(), size_t{kLabelWidth}), ' ');
  CtlPrint(ctl, padded + value);
}

// Always four capital digits, with zeros in front: 0x3F8 gives "03F8". A 16-bit value cannot need
// more, so the buffer is large enough.
std::string Hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

// Any failure of stat gives the missing text, even one caused by a parent folder that may not be
// searched. The caller can pass its own wording where a folder that is not there yet is normal.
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
  // Links are followed first, as /sys/class/tty lists a device by its kernel name only:
  // /dev/serial/by-id/... has to become /dev/ttyUSB0 before the lookup.
  if (::realpath(device.c_str(), real) == nullptr) return {};
  std::string name = real;
  // Without a slash rfind gives npos, and adding 1 wraps it to 0, which keeps the whole name.
  name = name.substr(name.rfind('/') + 1);
  std::string link = "/sys/class/tty/" + name + "/device/driver";
  char target[4096];
  // readlink writes no terminating zero, so the string is made from the length it returns. The
  // target is a path whose last part is the driver, as in ".../drivers/ftdi_sio".
  ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  if (n <= 0) return {};
  std::string driver(target, static_cast<size_t>(n));
  return driver.substr(driver.rfind('/') + 1);
}

}  // namespace

// Gathers each fact in two forms, a text for the rows and an entry in doc, and prints only at the
// end, so that --json gives the document alone. The keys come out in the order they are first
// assigned here, so moving an assignment changes the output.
int VerbInfo(Ctl& ctl) {
  CtlSetup setup;
  if (!ResolveSetup(ctl, setup)) return kExitUsage;
  Json doc;
  char cwd[4096];
  const std::string folder = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?";
  doc["folder"] = folder;
  std::string install = setup.install_found ? "found" : "not found: rptprog takes COM1 and C:";
  // A problem with the file replaces either wording above, whether or not the file was found.
  if (!setup.install_problem.empty()) install = "cannot be read in full: " + setup.install_problem;
  doc["install_file"] = {{"found", setup.install_found},
                         {"problem", TextOrNull(setup.install_problem)}};
  std::string port = PortName(setup.port) + " (port word " + Hex4(setup.port_word) + ")";
  if (!ctl.opt.port.empty()) port += ", from --port";
  doc["port"] = {{"name", PortName(setup.port)},
                 {"port_word", Hex4(setup.port_word)},
                 {"from_option", !ctl.opt.port.empty()}};

  // This copy grows into the text for the row; setup.device stays the bare path, which the JSON
  // entry and the line settings below need.
  std::string device = setup.device;
  Json device_json = {{"path", setup.device}, {"virtual", IsVirtualDevice(setup.device)}};
  if (IsVirtualDevice(device)) {
    // The virtual repeater describes itself: its settings are its own.
    const auto describe = ctl.platform.serial.describe_virtual;
    const std::string what =
        describe != nullptr ? describe(ctl.host, device) : "no virtual repeater in this program";
    // The driver and the problem are set to null here so that the entry has the same keys for a
    // virtual device as for a real one.
    device += ": " + what;
    device_json["description"] = what;
    device_json["driver"] = nullptr;
    device_json["problem"] = nullptr;
  } else {
    // An empty problem text means the device is usable. The driver is looked up either way, so the
    // JSON names it even beside a problem.
    std::string problem = DeviceProblemText(device);
    std::string driver = DriverOf(device);
    std::string kind =
        driver.empty() ? "a serial device" : "a serial device (driver " + driver + ")";
    device += ": " + (problem.empty() ? kind + ", usable" : problem);
    device_json["description"] = kind;
    device_json["driver"] = TextOrNull(driver);
    device_json["problem"] = TextOrNull(problem);
  }
  if (!ctl.opt.device.empty()) device += " (from --device)";
  device_json["from_option"] = !ctl.opt.device.empty();
  doc["device"] = device_json;

  // An empty host path stands for the folder rptctl runs in. It is checked as ".", because stat
  // fails on an empty path.
  std::string data_host = HostPathOf(ctl.host, setup.data_directory, "");
  const std::string data_state = DirectoryState(data_host.empty() ? "." : data_host);
  std::string data = setup.data_directory + " = " + Shown(data_host) + " (" + data_state + ")";
  doc["data_directory"] = {
      {"dos", setup.data_directory}, {"host", Shown(data_host)}, {"state", data_state}};

  std::string drives;
  Json drives_json = Json::object();
  for (size_t d = 0; d < ctl.host.drives.size(); ++d) {
    // A drive without a setting is left out of both forms. The index gives the letter: 0 is A and
    // 2 is C.
    if (ctl.host.drives[d].empty()) continue;
    if (!drives.empty()) drives += ", ";
    const std::string letter = std::string(1, static_cast<char>('A' + d)) + ":";
    drives += letter + " = " + ctl.host.drives[d];
    drives_json[letter] = ctl.host.drives[d];
  }
  // Either the whole sentence, when no drive is set, or the end of the list: "C: = /srv/c; the
  // others are the folder".
  drives += drives.empty() ? "every drive is the folder itself" : "; the others are the folder";
  doc["drives"] = drives_json;

  std::string history = HistoryFolderOf(ctl.host, ctl.files);
  // An empty folder means that history is off, so no state is asked for; the JSON entry is then
  // null.
  const std::string history_state =
      history.empty() ? "" : DirectoryState(history, "not there yet; made when first needed");
  doc["history"] = history.empty() ? Json(nullptr)
                                   : Json{{"folder", history}, {"state", history_state}};
  doc["verify"] = ctl.host.verify;
  doc["backup"] = ctl.host.backup;
  doc["trace"] = TextOrNull(ctl.host.trace_file);
  // A bare name, so it is looked for in the current folder only, and it counts as found only when
  // it can be read.
  const bool help = ::access(kHelpFileName, R_OK) == 0;
  doc["help_file"] = {{"name", kHelpFileName}, {"found", help}};
  const bool host_ini = ::access("HOST.INI", R_OK) == 0;
  doc["host_ini"] = {{"found", host_ini}, {"warnings", ctl.host.notices}};
  LatencyGrants grants = TryLatencyGrants(ctl.platform.realtime);
  grants.asked = ctl.platform.realtime.wanted;
  // Both output forms are made from this one value, so the rows and the JSON cannot disagree about
  // the line.
  const LineGrants line =
      LineGrantsOf(ctl.host, WholeFramesFor(ctl.host, setup.device), grants);
  doc["line"] = LineGrantJson(line);
  if (ctl.opt.json) {
    PrintJson(ctl, doc);
    return kExitOk;
  }

  Line(ctl, "folder", folder);
  Line(ctl, "INSTALL.DTA", install);
  Line(ctl, "port", port);
  Line(ctl, "device", device);
  Line(ctl, "data directory", data);
  Line(ctl, "drives", drives);
  Line(ctl, "history",
       history.empty() ? "off: program keeps no copy of what the repeater held"
                       : history + " (" + history_state + ")");
  Line(ctl, "rptprog", std::string("VERIFY = ") + (ctl.host.verify ? "on" : "off") +
                         ", BACKUP = " + (ctl.host.backup ? "on" : "off"));
  Line(ctl, "bus trace", ctl.host.trace_file.empty() ? "none" : ctl.host.trace_file);
  for (const auto& [label, value] : LineGrantLines(line)) {
    Line(ctl, label, value);
  }
  Line(ctl, "help file", std::string(kHelpFileName) + (help ? " found" : " not found"));
  // The missing file is tested first, so the count of warnings appears only when HOST.INI can be
  // read.
  Line(ctl, "HOST.INI",
       !host_ini ? "not found: every default"
       : ctl.host.notices.empty()
           ? "found"
           : "found, with " + std::to_string(ctl.host.notices.size()) + " warnings (above)");
  return kExitOk;
}
