#include "repeater/memory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "serial/lock_holder.h"
#include "platform/write_target.h"
#include "repeater/virtual_repeater.h"

namespace {

// A name that keeps being given to other files between open and lock is
// someone else's that keeps changing: given up as in use after this many.
constexpr int kMaxLockAttempts = 8;

constexpr int kOpenFlags = O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

std::string HeldBy(const std::string& lock_path) {
  int pid = FlockHolderOfPath(lock_path);
  return InUseText(pid, HostProcessName(pid));
}

// A new lock file: the mode the memory's write bits give, and the memory's
// owner and group where this user may give them (root in a technician's
// folder), so that the owner can still take the lock after root.
int MakeLockFile(const std::string& memory_file, const std::string& lock_path) {
  struct stat memory {};
  bool memory_there = ::stat(memory_file.c_str(), &memory) == 0;
  mode_t mode = MemoryLockMode(memory_there ? memory.st_mode : NewFileMode());
  int fd = ::open(lock_path.c_str(), kOpenFlags | O_CREAT | O_EXCL, mode);
  // The umask may have taken bits; if they cannot be given back the file
  // stays with fewer, never more.
  if (fd < 0 || ::fchmod(fd, mode) != 0 || !memory_there) return fd;
  // Not root: the group alone, if this user is in it.
  if (::fchown(fd, memory.st_uid, memory.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), memory.st_gid) != 0) {
    // Neither: the file stays this user's, with the mode above.
  }
  return fd;
}

}  // namespace

std::string MemoryLockPath(const std::string& memory_file) {
  WriteTarget t = ResolveWriteTarget(memory_file);
  const std::string& real = t.status == WriteTargetStatus::kFailed ? memory_file : t.path;
  return real + ".lock";
}

mode_t MemoryLockMode(mode_t memory_mode) {
  const mode_t writers = memory_mode & 0222;
  return writers | (writers << 1);
}

MemoryLock LockMemoryFile(VirtualRepeater& r, std::string& held_by) {
  const std::string& memory_file = r.settings.memory_file;
  const std::string lock_path = MemoryLockPath(memory_file);
  for (int attempt = 0; attempt < kMaxLockAttempts; ++attempt) {
    int fd = ::open(lock_path.c_str(), kOpenFlags);
    if (fd < 0 && errno == ENOENT) {
      fd = MakeLockFile(memory_file, lock_path);
      if (fd < 0 && errno == EEXIST) continue;
    }
    if (fd < 0) {
      // Not ours to open, or to make here; whoever holds it is still named.
      if (FlockHolderOfPath(lock_path) > 0) {
        held_by = HeldBy(lock_path);
        return MemoryLock::kInUse;
      }
      return MemoryLock::kUnlocked;
    }
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      return MemoryLock::kUnlocked;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      ::close(fd);
      if (err != EWOULDBLOCK) return MemoryLock::kUnlocked;
      held_by = HeldBy(lock_path);
      return MemoryLock::kInUse;
    }
    // The holder before us removed the file as it let go: a new one is the lock now.
    struct stat named {};
    if (::stat(lock_path.c_str(), &named) != 0 || !SameFile(named, held)) {
      ::close(fd);
      continue;
    }
    r.memory_lock_fd = fd;
    r.memory_lock_path = lock_path;
    return MemoryLock::kTaken;
  }
  held_by = InUseText(0, "");
  return MemoryLock::kInUse;
}

void UnlockMemoryFile(VirtualRepeater& r) {
  if (r.memory_lock_fd < 0) return;
  struct stat held {};
  struct stat named {};
  // Removed while still held, so that nobody locks a file about to go.
  if (::fstat(r.memory_lock_fd, &held) == 0 && ::stat(r.memory_lock_path.c_str(), &named) == 0 &&
      SameFile(held, named)) {
    ::unlink(r.memory_lock_path.c_str());
  }
  ::close(r.memory_lock_fd);
  r.memory_lock_fd = -1;
  r.memory_lock_path.clear();
}
