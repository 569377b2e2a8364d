#include "platform/startup_checks.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/serial_port.h"

namespace {

// The group that owns serial devices on Debian, named when the device's own
// cannot be looked up.
constexpr std::string_view kSerialGroup = "dialout";

struct ProblemText {
  DeviceProblem problem;
  std::string_view text;
};

constexpr ProblemText kProblemTexts[] = {
    {DeviceProblem::kMissing, "no such device - is the adapter plugged in?"},
    {DeviceProblem::kNotCharacterDevice, "not a serial device"},
    {DeviceProblem::kNotPermitted, "permission denied"},
};

std::string GroupName(gid_t gid) {
  const group* g = ::getgrgid(gid);
  if (g == nullptr || g->gr_name == nullptr || *g->gr_name == '\0') return std::string(kSerialGroup);
  return g->gr_name;
}

}  // namespace

DeviceCheck CheckSerialDevicePath(const std::string& path) {
  DeviceCheck check;
  std::string model;
  if (IsVirtualLine(path, model)) return check;
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    check.problem = errno == EACCES ? DeviceProblem::kNotPermitted : DeviceProblem::kMissing;
    check.group = std::string(kSerialGroup);
    return check;
  }
  if (!S_ISCHR(st.st_mode)) {
    check.problem = DeviceProblem::kNotCharacterDevice;
    return check;
  }
  if (::access(path.c_str(), R_OK | W_OK) != 0) {
    check.problem = DeviceProblem::kNotPermitted;
    check.group = GroupName(st.st_gid);
  }
  return check;
}

std::vector<std::string> SerialDeviceNotices(std::string_view com_name, const std::string& path,
                                             const DeviceCheck& check) {
  for (const ProblemText& p : kProblemTexts) {
    if (p.problem != check.problem) continue;
    std::vector<std::string> out{std::string(com_name) + " = " + path + ": " + std::string(p.text)};
    if (check.problem == DeviceProblem::kNotPermitted) {
      out.push_back("Add the user to group " + check.group + " and log in again");
    }
    return out;
  }
  return {};
}

std::vector<std::string> DataDirectoryNotices(const FileSystem& fs, const HostConfig& host,
                                              std::string_view dos_dir) {
  std::string path = HostPathOf(host, dos_dir, fs.current_directory);
  if (path.empty()) path = fs.current_directory.empty() ? "." : fs.current_directory;
  const std::string lead = "Data directory " + std::string(dos_dir.empty() ? "(current)" : dos_dir);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {lead + " does not exist"};
  if (!S_ISDIR(st.st_mode)) return {lead + " is not a directory"};
  if (fs.faults.open_write_errno != 0 || ::access(path.c_str(), W_OK | X_OK) != 0) {
    return {lead + " cannot be written"};
  }
  return {};
}
