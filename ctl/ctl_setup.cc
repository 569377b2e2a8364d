/*
 * Settles which port and device a run uses and where its data lies. ReadInstallSetup starts from
 * defaults and replaces them with what INSTALL.DTA holds; ResolveSetup calls it first, then lays
 * --port and --device over the result. The chosen device goes into ctl.host.com as well as into
 * the setup, so both name the same one. The device path texts stand apart from this and only put
 * the platform check's findings into words.
 */
#include "ctl/ctl_setup.h"

#include <algorithm>
#include <vector>

#include "files/install_file.h"
#include "platform/bounded_read.h"
#include "serial/serial_port.h"
#include "platform/startup_checks.h"

std::string PortName(int port) { return port == 1 ? "COM2" : "COM1"; }

bool IsVirtualDevice(const std::string& device) {
  std::string model;
  return IsVirtualLine(device, model);
}

void ReadInstallSetup(CtlSetup& setup) {
  std::string bytes;
  InstallRecord rec;
  rec.port_word = kDefaultPortWord;
  rec.data_directory = std::string(kDefaultDataDirectory);
  // As rptprog reads it: one record, bytes past it left unread.
  BoundedRead read = ReadBoundedFile(std::string(kInstallFileName), kInstallRecordSize, bytes);
  if (read.status == BoundedReadStatus::kOk || read.status == BoundedReadStatus::kTooLarge) {
    setup.install_found = true;
    // The bytes there are, zero for the rest.
    InstallBytes raw{};
    // A file cut short still counts as found, and its zero-filled record replaces the defaults;
    // install_problem only records the shortfall.
    if (bytes.size() < kInstallRecordSize) {
      setup.install_problem = "holds " + std::to_string(bytes.size()) + " bytes of " +
                              std::to_string(kInstallRecordSize);
    }
    std::copy_n(bytes.begin(), std::min(bytes.size(), kInstallRecordSize), raw.begin());
    rec = DecodeInstallRecord(raw);
  } else if (read.status != BoundedReadStatus::kMissing) {
    // Present but not readable: the defaults set at the top stay in rec, and install_problem is
    // what tells this from a missing file.
    setup.install_found = true;
    setup.install_problem = BoundedReadReason(read, kInstallRecordSize);
  }
  setup.port_word = rec.port_word;
  setup.data_directory = rec.data_directory;
  setup.port = (rec.port_word & kPortWordCom2) != 0 ? 1 : 0;
}

bool ResolveSetup(Ctl& ctl, CtlSetup& setup) {
  ReadInstallSetup(setup);
  if (!ctl.opt.port.empty()) setup.port = ctl.opt.port == "COM2" ? 1 : 0;
  // The port bit is cleared before it is set, so --port COM1 can undo a COM2 record; the other
  // bits stay, 0101 becoming 8101 for COM2.
  setup.port_word = static_cast<uint16_t>((setup.port_word & ~kPortWordCom2) |
                                          (setup.port == 1 ? kPortWordCom2 : 0));

  std::string& device = ctl.host.com[static_cast<size_t>(setup.port)];
  if (!ctl.opt.device.empty()) {
    VirtualLineName name;
    const bool is_virtual = ParseVirtualLine(ctl.opt.device, name);
    // True for "virtual:ftdi", false for plain "virtual"; the size test keeps the index inside the
    // string.
    const bool kind_given = is_virtual && ctl.opt.device.size() > std::string_view("virtual").size() &&
                            ctl.opt.device[std::string_view("virtual").size()] == ':';
    const std::vector<std::string>& models = ctl.platform.serial.virtual_models;
    if (kind_given && std::find(models.begin(), models.end(), name.model) == models.end()) {
      std::string kinds;
      for (const std::string& m : models) {
        kinds += kinds.empty() ? "" : ", ";
        kinds += m;
      }
      CtlFail(ctl, kExitUsage,
              "--device " + ctl.opt.device + ": no such adapter model (one of " + kinds + ")");
      return false;
    }
    // A negative unit is refused here, zero adds no suffix below, and a positive one is written
    // back as #N.
    if (is_virtual && name.unit < 0) {
      CtlFail(ctl, kExitUsage,
              "--device " + ctl.opt.device + ": no such virtual unit (#1 to #" +
                  std::to_string(kMaxVirtualUnit) + ")");
      return false;
    }
    if (is_virtual) {
      device = kind_given ? "virtual:" + name.model : "virtual";
      if (name.unit > 0) device += "#" + std::to_string(name.unit);
    } else {
      device = ctl.opt.device;
    }
  }
  setup.device = device;
  return true;
}

std::string DeviceProblemText(const std::string& path) {
  DeviceCheck check = CheckSerialDevicePath(path);
  return DeviceCheckLine(check) + DeviceCheckNote(check);
}

std::string DeviceProblemAdvice(const std::string& path) {
  DeviceCheck check = CheckSerialDevicePath(path);
  return DeviceCheckLine(check) + DeviceCheckAdvice(check);
}
