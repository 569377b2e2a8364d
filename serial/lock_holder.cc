/*
 * Finds which process holds a flock on a file and turns it into a message for the user. A path is
 * resolved to device and inode by stat, these are looked up in the text of /proc/locks, and the
 * PID found there leads to the name in /proc/PID/comm. Failures along the way give 0 or an empty
 * string, and InUseText then says less; errno is kept for the caller, who may still need the error
 * of the lock attempt.
 */
#include "serial/lock_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

#include "platform/bounded_read.h"

namespace {

// /proc/locks of a busy machine stays far below this.
constexpr size_t kMaxListing = 1 << 20;
constexpr size_t kMaxComm = 64;

// Runs of blanks count as one separator. The views point into line, so they are valid only as long
// as its text is.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Blanks at the end of a line leave start at its end, and no empty field is added.
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The whole text must be a number in range: "12x" and an empty text both fail.
template <typename T>
bool Number(std::string_view text, T& value, int base = 10) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  return ec == std::errc() && ptr == end;
}

// "fe:00:10953034": the major and minor number in hex, the inode in decimal.
bool SameFile(std::string_view id, dev_t dev, ino_t ino) {
  size_t a = id.find(':');
  size_t b = a == std::string_view::npos ? a : id.find(':', a + 1);
  if (b == std::string_view::npos) return false;
  unsigned major = 0;
  unsigned minor = 0;
  unsigned long long inode = 0;
  return Number(id.substr(0, a), major, 16) && Number(id.substr(a + 1, b - a - 1), minor, 16) &&
         Number(id.substr(b + 1), inode) && major == ::major(dev) && minor == ::minor(dev) &&
         inode == static_cast<unsigned long long>(ino);
}

}  // namespace

int FlockHolderInListing(std::string_view proc_locks, dev_t dev, ino_t ino) {
  while (!proc_locks.empty()) {
    size_t nl = proc_locks.find('\n');
    std::string_view line = proc_locks.substr(0, nl);
    proc_locks = nl == std::string_view::npos ? std::string_view{} : proc_locks.substr(nl + 1);
    // "1: FLOCK  ADVISORY  WRITE 4242 fe:00:10953034 0 EOF"
    std::vector<std::string_view> f = Fields(line);
    // A waiter's line has "->" as its second field, so this test drops it along with POSIX and OFD
    // locks.
    if (f.size() < 6 || f[1] != "FLOCK") continue;
    int pid = 0;
    if (!Number(f[4], pid) || pid <= 0) continue;
    if (SameFile(f[5], dev, ino)) return pid;
  }
  return 0;
}

int FlockHolderOfPath(const std::string& path) {
  int saved = errno;
  struct stat st {};
  int pid = 0;
  if (::stat(path.c_str(), &st) == 0) {
    std::string listing;
    BoundedRead r = ReadBoundedFile("/proc/locks", kMaxListing, listing);
    // A listing cut at the bound still names the holders it holds.
    if (r.status == BoundedReadStatus::kOk || r.status == BoundedReadStatus::kTooLarge) {
      pid = FlockHolderInListing(listing, st.st_dev, st.st_ino);
    }
  }
  errno = saved;
  return pid;
}

std::string HostProcessName(int pid) {
  if (pid <= 0) return {};
  int saved = errno;
  std::string comm;
  BoundedRead r = ReadBoundedFile("/proc/" + std::to_string(pid) + "/comm", kMaxComm, comm);
  errno = saved;
  // A name cut at the bound is still worth showing.
  if (r.status != BoundedReadStatus::kOk && r.status != BoundedReadStatus::kTooLarge) return {};
  while (!comm.empty() && comm.back() == '\n') comm.pop_back();
  std::string shown;
  for (char c : comm) {
    // Where char is signed, a byte such as 0xE9 would be negative and print as more than two hex
    // digits; unsigned it becomes \xe9, four characters and the terminator in hex.
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      shown += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      shown += hex;
    }
  }
  return shown;
}

std::string InUseText(int pid, std::string_view name) {
  if (pid <= 0) return "in use by another program";
  std::string id = "PID " + std::to_string(pid);
  if (name.empty()) return "in use by " + id;
  return "in use by " + std::string(name) + " (" + id + ")";
}
