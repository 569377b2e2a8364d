/*
 * Finds out why a serial device or the data directory cannot be used and words the result for the
 * user. CheckSerialDevicePath fills a DeviceCheck from stat and access, without opening the
 * device; the notice, line, note and advice functions then only turn that record into text through
 * two tables. The first table is keyed by the problem, the second by the remedy, which counts only
 * for a device that is not permitted. A problem without a row yields empty text.
 */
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

// The words for each problem, on the notice line (after "COM1 = path: ")
// and on rptctl's line; advice follows rptctl's on lines of its own.
struct ProblemText {
  DeviceProblem problem;
  std::string_view notice;
  std::string_view line;
  std::string_view advice;
};

constexpr ProblemText kProblemTexts[] = {
    {DeviceProblem::kMissing, "no such device - is the adapter plugged in?",
     "missing: no such device",
     "\n  is the adapter plugged in? (ls /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*)"},
    {DeviceProblem::kNotCharacterDevice, "not a serial device",
     "not a serial device (not a character device)", ""},
    {DeviceProblem::kNotPermitted, "permission denied", "permission denied", ""},
};

// What to do about a device that is not permitted: the notice line's second
// notice, rptctl's advice and its note after the problem. "{group}" stands
// for the device's group, "{rule}" for the udev rule's path and
// "{rule-name}" for its name.
struct FixText {
  DeviceAccessFix fix;
  std::string_view notice;
  std::string_view advice;
  std::string_view note;
};

// kUnknown has no row, so a refusal without a clear cause is reported without a remedy.
constexpr FixText kFixTexts[] = {
    {DeviceAccessFix::kJoinGroup, "Add the user to group {group} and log in again",
     "\n  join group {group} (sudo adduser \"$USER\" {group}), then log in again", ""},
    {DeviceAccessFix::kLogInAgain, "The user is in group {group}: log in again to use it",
     "\n  you are in group {group}, but this login is not yet: log in again", ""},
    {DeviceAccessFix::kRootOnly, "Only root may use it: see udev rule {rule-name}",
     "\n  only root may use it; plug the adapter in again, so that the package's rule\n  {rule}"
     " gives it to group dialout",
     ", only root may use it"},
};

const ProblemText* ProblemTextOf(const DeviceCheck& check) {
  for (const ProblemText& p : kProblemTexts) {
    if (p.problem == check.problem) return &p;
  }
  return nullptr;
}

const FixText* FixTextOf(const DeviceCheck& check) {
  // Only a refused device gets a remedy; for any other problem the fix field is ignored.
  if (check.problem != DeviceProblem::kNotPermitted) return nullptr;
  for (const FixText& f : kFixTexts) {
    if (f.fix == check.fix) return &f;
  }
  return nullptr;
}

// The text with its "{...}" names filled in, in one pass: what a name
// brings in is never read as a name itself.
std::string Filled(std::string_view text, const DeviceCheck& check) {
  // The closing brace is part of each name, so {rule} cannot match the start of {rule-name}. A
  // brace that begins none of these names is copied as it stands.
  const std::pair<std::string_view, std::string_view> names[] = {
      {"{group}", check.group}, {"{rule}", kAdapterUdevRule}, {"{rule-name}", kAdapterUdevRuleName}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool named = false;
    for (const auto& [name, value] : names) {
      if (text.substr(i, name.size()) == name) {
        out += value;
        i += name.size();
        named = true;
        break;
      }
    }
    if (!named) out += text[i++];
  }
  return out;
}

std::string GroupName(gid_t gid) {
  const group* g = ::getgrgid(gid);
  if (g == nullptr || g->gr_name == nullptr || *g->gr_name == '\0') return std::string(kSerialGroup);
  return g->gr_name;
}

// Whether this user is in group gid by the group file, and whether this
// login has it already.
void Membership(gid_t gid, bool& member, bool& in_session) {
  // The effective group is tested separately, since getgroups need not list it.
  in_session = ::getegid() == gid;
  int n = ::getgroups(0, nullptr);
  std::vector<gid_t> now(static_cast<size_t>(std::max(n, 0)));
  if (n > 0 && ::getgroups(n, now.data()) == n) {
    in_session = in_session || std::find(now.begin(), now.end(), gid) != now.end();
  }
  member = in_session;
  const passwd* pw = ::getpwuid(::geteuid());
  // A login that has the group needs no further lookup. Otherwise the user may have been added to
  // it since logging in, which ends with member true and in_session false.
  if (member || pw == nullptr || pw->pw_name == nullptr) return;
  int count = 64;
  std::vector<gid_t> listed(static_cast<size_t>(count));
  // When the vector is too short, getgrouplist puts the needed number into count: with 100 groups
  // the first call fails, the vector grows to 100 and the second call has room.
  if (::getgrouplist(pw->pw_name, pw->pw_gid, listed.data(), &count) < 0 && count > 64) {
    listed.resize(static_cast<size_t>(count));
    if (::getgrouplist(pw->pw_name, pw->pw_gid, listed.data(), &count) < 0) return;
  }
  // Cuts off the unused zeros, which would otherwise match group 0.
  listed.resize(static_cast<size_t>(std::max(count, 0)));
  member = std::find(listed.begin(), listed.end(), gid) != listed.end();
}

std::string NameOrNumber(const char* name, unsigned id) {
  return name != nullptr && *name != '\0' ? std::string(name) : std::to_string(id);
}

}  // namespace

// Explains a refusal by tests in a fixed order. Group 0, or a group lacking read or write, gives
// kRootOnly, so 0640 counts the same as 0600. With 0660 and another group, a login that already
// has the group gives kUnknown, as the cause lies elsewhere; a listed user gives kLogInAgain and
// one not listed kJoinGroup.
DeviceAccessFix AccessFixFor(mode_t mode, gid_t gid, bool member, bool in_session) {
  constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
  if (gid == 0 || (mode & kGroupReadWrite) != kGroupReadWrite) return DeviceAccessFix::kRootOnly;
  if (in_session) return DeviceAccessFix::kUnknown;
  return member ? DeviceAccessFix::kLogInAgain : DeviceAccessFix::kJoinGroup;
}

// Builds text in the style of ls -l: a character device with mode 0660 owned by root and group
// dialout gives "crw-rw---- root dialout", with the number in place of a name that cannot be
// found. The mask starts at 0400, the owner's read bit, and moves right one bit per letter.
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
  // A virtual line has no device file to look at, so the check is returned as it was built.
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
  const ProblemText* p = ProblemTextOf(check);
  if (p == nullptr) return {};
  std::vector<std::string> out{std::string(com_name) + " = " + path + ": " + std::string(p->notice)};
  if (const FixText* f = FixTextOf(check)) out.push_back(Filled(f->notice, check));
  return out;
}

std::string DeviceCheckLine(const DeviceCheck& check) {
  const ProblemText* p = ProblemTextOf(check);
  if (p == nullptr) return {};
  std::string text(p->line);
  // The mode stays empty when stat itself was refused, and then no brackets are added.
  if (check.problem == DeviceProblem::kNotPermitted && !check.mode.empty()) {
    text += " (" + check.mode + ")";
  }
  return text;
}

std::string DeviceCheckNote(const DeviceCheck& check) {
  const FixText* f = FixTextOf(check);
  return f == nullptr ? std::string() : Filled(f->note, check);
}

std::string DeviceCheckAdvice(const DeviceCheck& check) {
  const ProblemText* p = ProblemTextOf(check);
  if (p == nullptr) return {};
  const FixText* f = FixTextOf(check);
  // The two parts do not overlap: a missing device brings its own advice and no fix, a refused one
  // only the advice of its fix.
  return std::string(p->advice) + (f == nullptr ? std::string() : Filled(f->advice, check));
}

std::vector<std::string> DataDirectoryNotices(const FileSystem& fs, const HostConfig& host,
                                              std::string_view dos_dir) {
  std::string path = HostPathOf(host, dos_dir, fs.current_directory);
  // stat fails on an empty path, so the current directory is used, or "." when that is empty too.
  if (path.empty()) path = fs.current_directory.empty() ? "." : fs.current_directory;
  const std::string lead = "Data directory " + std::string(dos_dir.empty() ? "(current)" : dos_dir);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {lead + " does not exist"};
  if (!S_ISDIR(st.st_mode)) return {lead + " is not a directory"};
  // Creating a file in a directory takes both write and search permission. A non-zero
  // open_write_errno counts as a refusal whatever the host would allow.
  if (fs.faults.open_write_errno != 0 || ::access(path.c_str(), W_OK | X_OK) != 0) {
    return {lead + " cannot be written"};
  }
  return {};
}
