// What can be told about the host before the first menu, so that a technician
// meets a missing adapter or archive folder at once rather than at the first
// transfer or SAVE. Nothing here opens the serial device: opening a tty
// raises DTR, which would claim the repeater's bus. Each check gives notices
// for the notice line, at most 65 characters each, none when all is well.
#ifndef PLATFORM_STARTUP_CHECKS_H_
#define PLATFORM_STARTUP_CHECKS_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/host_config.h"

// Why a serial device path will not do, found from its name and the file
// system alone.
enum class DeviceProblem : uint8_t {
  kNone,
  kMissing,               // nothing by that name (adapter unplugged?)
  kNotCharacterDevice,    // a file or folder, never a serial line
  kNotPermitted,          // there, but this user may not open it
};

struct DeviceCheck {
  DeviceProblem problem = DeviceProblem::kNone;
  std::string group;  // the device's group, for kNotPermitted ("dialout")
};

// Looks at path with stat and access. The virtual repeater ("virtual...")
// is always fine.
DeviceCheck CheckSerialDevicePath(const std::string& path);

// "COM1 = /dev/ttyUSB0: no such device", and for a device that is not
// permitted a second notice: add the user to its group and log in again.
std::vector<std::string> SerialDeviceNotices(std::string_view com_name, const std::string& path,
                                             const DeviceCheck& check);

// The data directory as INSTALL.DTA holds it (dos_dir), mapped through the
// drives: missing, not a directory, or not writable. An empty one is the
// current directory. A write fault of fs stands in for a directory the host
// would not let this user write (tests run as root).
std::vector<std::string> DataDirectoryNotices(const FileSystem& fs, const HostConfig& host,
                                              std::string_view dos_dir);

#endif  // PLATFORM_STARTUP_CHECKS_H_
