#include "platform/startup_checks.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/virtual_line_name.h"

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

struct FixText {
  DeviceAccessFix fix;
  std::string_view before_group;
  std::string_view after_group;
};

constexpr FixText kFixTexts[] = {
    {DeviceAccessFix::kJoinGroup, "Add the user to group ", " and log in again"},
    {DeviceAccessFix::kLogInAgain, "The user is in group ", ": log in again to use it"},
};

// Whether this user is in group gid by the group file, and whether this
// login has it already.
void Membership(gid_t gid, bool& member, bool& in_session) {
  in_session = ::getegid() == gid;
  int n = ::getgroups(0, nullptr);
  std::vector<gid_t> now(static_cast<size_t>(std::max(n, 0)));
  if (n > 0 && ::getgroups(n, now.data()) == n) {
    in_session = in_session || std::find(now.begin(), now.end(), gid) != now.end();
  }
  member = in_session;
  const passwd* pw = ::getpwuid(::geteuid());
  if (member || pw == nullptr || pw->pw_name == nullptr) return;
  int count = 64;
  std::vector<gid_t> listed(static_cast<size_t>(count));
  if (::getgrouplist(pw->pw_name, pw->pw_gid, listed.data(), &count) < 0 && count > 64) {
    listed.resize(static_cast<size_t>(count));
    if (::getgrouplist(pw->pw_name, pw->pw_gid, listed.data(), &count) < 0) return;
  }
  listed.resize(static_cast<size_t>(std::max(count, 0)));
  member = std::find(listed.begin(), listed.end(), gid) != listed.end();
}

std::string NameOrNumber(const char* name, unsigned id) {
  return name != nullptr && *name != '\0' ? std::string(name) : std::to_string(id);
}

}  // namespace

DeviceAccessFix AccessFixFor(mode_t mode, gid_t gid, bool member, bool in_session) {
  constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
  if (gid == 0 || (mode & kGroupReadWrite) != kGroupReadWrite) return DeviceAccessFix::kRootOnly;
  if (in_session) return DeviceAccessFix::kUnknown;
  return member ? DeviceAccessFix::kLogInAgain : DeviceAccessFix::kJoinGroup;
}

std::string DeviceModeText(mode_t mode, uid_t uid, gid_t gid) {
  std::string text = S_ISCHR(mode) ? "c" : S_ISBLK(mode) ? "b" : S_ISDIR(mode) ? "d" : "-";
  constexpr char kLetters[] = "rwxrwxrwx";
  for (int bit = 0; bit < 9; ++bit) {
    text += (mode & (0400u >> bit)) != 0 ? kLetters[bit] : '-';
  }
  const passwd* pw = ::getpwuid(uid);
  const group* gr = ::getgrgid(gid);
  text += " " + NameOrNumber(pw != nullptr ? pw->pw_name : nullptr, uid);
  text += " " + NameOrNumber(gr != nullptr ? gr->gr_name : nullptr, gid);
  return text;
}

DeviceCheck CheckSerialDevicePath(const std::string& path) {
  DeviceCheck check;
  std::string model;
  if (IsVirtualLine(path, model)) return check;
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    check.problem = errno == EACCES ? DeviceProblem::kNotPermitted : DeviceProblem::kMissing;
    check.group = std::string(kSerialGroup);
    check.fix = DeviceAccessFix::kUnknown;  // a folder on the way refuses, not the device
    return check;
  }
  if (!S_ISCHR(st.st_mode)) {
    check.problem = DeviceProblem::kNotCharacterDevice;
    return check;
  }
  if (::access(path.c_str(), R_OK | W_OK) != 0) {
    check.problem = DeviceProblem::kNotPermitted;
    check.group = GroupName(st.st_gid);
    bool member = false;
    bool in_session = false;
    Membership(st.st_gid, member, in_session);
    check.fix = AccessFixFor(st.st_mode, st.st_gid, member, in_session);
    check.mode = DeviceModeText(st.st_mode, st.st_uid, st.st_gid);
  }
  return check;
}

std::vector<std::string> SerialDeviceNotices(std::string_view com_name, const std::string& path,
                                             const DeviceCheck& check) {
  for (const ProblemText& p : kProblemTexts) {
    if (p.problem != check.problem) continue;
    std::vector<std::string> out{std::string(com_name) + " = " + path + ": " + std::string(p.text)};
    if (check.problem != DeviceProblem::kNotPermitted) return out;
    if (check.fix == DeviceAccessFix::kRootOnly) {
      out.push_back("Only root may use it: see udev rule " + std::string(kAdapterUdevRuleName));
    }
    for (const FixText& f : kFixTexts) {
      if (f.fix == check.fix) {
        out.push_back(std::string(f.before_group) + check.group + std::string(f.after_group));
      }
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
