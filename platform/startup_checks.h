// What can be told about the host before the first menu, so that a technician
// meets a missing adapter or archive folder at once rather than at the first
// transfer or SAVE. Nothing here opens the serial device: opening a tty
// raises DTR, which would claim the repeater's bus. Each check gives notices
// for the notice line, at most 65 characters each, none when all is well.
#ifndef PLATFORM_STARTUP_CHECKS_H_
#define PLATFORM_STARTUP_CHECKS_H_

#include <sys/types.h>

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

// What would let this user open a device that is not permitted, from its
// mode and group. Joining the root group is never the way.
enum class DeviceAccessFix : uint8_t {
  kJoinGroup,   // the group may read and write it: join the group, log in again
  kLogInAgain,  // the user is in that group, but this login is not yet
  kRootOnly,    // the group may not (crw------- root root), or it is root's
  kUnknown,     // the mode is not what refuses (an ACL, a security module)
};

struct DeviceCheck {
  DeviceProblem problem = DeviceProblem::kNone;
  std::string group;  // the device's group, for kNotPermitted ("dialout")
  DeviceAccessFix fix = DeviceAccessFix::kJoinGroup;  // for kNotPermitted
  std::string mode;   // "crw------- root root", for kNotPermitted
};

// The udev rule the package installs: USB serial adapters get group dialout
// and mode 0660 as they are plugged in.
inline constexpr std::string_view kAdapterUdevRule = "/usr/lib/udev/rules.d/60-rptsuite-serial.rules";
inline constexpr std::string_view kAdapterUdevRuleName = "60-rptsuite-serial.rules";

// Looks at path with stat and access. The virtual repeater ("virtual...")
// is always fine.
DeviceCheck CheckSerialDevicePath(const std::string& path);

// The fix for a device of mode and group gid that this user may not open:
// member says whether the user is in the group at all (the group file),
// in_session whether this login already has it.
DeviceAccessFix AccessFixFor(mode_t mode, gid_t gid, bool member, bool in_session);

// "crw-rw---- root dialout": the type and permission letters, the owner and
// the group (numbers where they have no name).
std::string DeviceModeText(mode_t mode, uid_t uid, gid_t gid);

// "COM1 = /dev/ttyUSB0: no such device", and for a device that is not
// permitted a second notice with what to do: join its group and log in
// again, log in again, or, where only root may use it, the udev rule.
std::vector<std::string> SerialDeviceNotices(std::string_view com_name, const std::string& path,
                                             const DeviceCheck& check);

// The same problem in rptctl's words, from the same table: on one line
// ("missing: no such device", "permission denied (crw------- root root)"),
// empty when there is none; the note that may follow it (", only root may
// use it"); and what to do about it, on lines of their own ("\n  ...").
std::string DeviceCheckLine(const DeviceCheck& check);
std::string DeviceCheckNote(const DeviceCheck& check);
std::string DeviceCheckAdvice(const DeviceCheck& check);

// The data directory as INSTALL.DTA holds it (dos_dir), mapped through the
// drives: missing, not a directory, or not writable. An empty one is the
// current directory. A write fault of fs stands in for a directory the host
// would not let this user write (tests run as root).
std::vector<std::string> DataDirectoryNotices(const FileSystem& fs, const HostConfig& host,
                                              std::string_view dos_dir);

#endif  // PLATFORM_STARTUP_CHECKS_H_
