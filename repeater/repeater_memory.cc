#include "repeater/repeater_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/bounded_read.h"
#include "platform/safe_file.h"
#include "platform/write_target.h"
#include "repeater/virtual_repeater.h"

namespace {

// A name that keeps being given to other files between open and lock is
// someone else's that keeps changing: given up as in use after this many.
constexpr int kMaxLockAttempts = 8;

std::string MemoryNotice(const VirtualRepeater& r, const std::string& what) {
  return "VIRTUAL.MEMORY = " + r.settings.memory_file + ": " + what;
}

void Warn(VirtualRepeater& r, const std::string& what) {
  (r.warnings != nullptr ? r.warnings : r.notices)->push_back(MemoryNotice(r, what));
}

enum class Lock { kTaken, kInUse, kUnlocked };

// Opens the file without waiting for anything, making it empty when it is
// missing, and locks it; a file renamed over the name between the open and
// the lock is not the file, and the name is opened again.
Lock LockMemoryFile(VirtualRepeater& r) {
  const std::string& path = r.settings.memory_file;
  constexpr int kFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  for (int attempt = 0; attempt < kMaxLockAttempts; ++attempt) {
    bool made = false;
    int fd = ::open(path.c_str(), O_RDWR | kFlags);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, NewFileMode());
      if (fd < 0 && errno == EEXIST) continue;
      made = fd >= 0;
    }
    // A read-only file is locked all the same; its write-back is refused.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | kFlags);
    if (fd < 0) return Lock::kUnlocked;  // no file, and none can be made: nothing to keep
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      return Lock::kUnlocked;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      ::close(fd);
      return err == EWOULDBLOCK ? Lock::kInUse : Lock::kUnlocked;
    }
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev) {
      ::close(fd);
      continue;
    }
    r.memory_fd = fd;
    r.memory_file_made = made;
    return Lock::kTaken;
  }
  return Lock::kInUse;
}

// Lets the lock go; an empty file the lock made, still unwritten, goes too.
void UnlockMemoryFile(VirtualRepeater& r) {
  if (r.memory_fd < 0) return;
  struct stat held {};
  struct stat named {};
  if (r.memory_file_made && ::fstat(r.memory_fd, &held) == 0 && held.st_size == 0 &&
      ::stat(r.settings.memory_file.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
      named.st_dev == held.st_dev) {
    ::unlink(r.settings.memory_file.c_str());
  }
  ::close(r.memory_fd);
  r.memory_fd = -1;
  r.memory_file_made = false;
}

// The memory from the locked file: empty is a repeater fresh from the
// factory, 65536 bytes its memory, any other size not a memory file of ours.
void ReadLockedFile(VirtualRepeater& r) {
  std::vector<uint8_t> bytes(kRepeaterMemorySize + 1);
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::pread(r.memory_fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got == 0) {
    r.memory = FactoryRepeaterMemory();
    r.memory_file_usable = true;
  } else if (got == kRepeaterMemorySize) {
    bytes.resize(kRepeaterMemorySize);
    r.memory = std::move(bytes);
    r.memory_file_usable = true;
  } else if (r.memory_file_usable) {
    r.memory_file_usable = false;
    r.notices->push_back(MemoryNotice(r, "not 65536 bytes, factory contents used"));
    r.memory = FactoryRepeaterMemory();
  }
}

}  // namespace

std::vector<uint8_t> FactoryRepeaterMemory() {
  std::vector<uint8_t> m(kRepeaterMemorySize, 0xFF);
  uint8_t* cp = m.data() + kCodeplugBusAddress;
  std::fill_n(cp, kCodeplugBusBytes, 0);
  // Global block: frequency range, mode count, Cloakwire and secure options.
  constexpr std::array<uint8_t, 9> kGlobal = {0, 0, 1, kFactoryModeCount, 1, 1, 0, 1, 0};
  std::copy(kGlobal.begin(), kGlobal.end(), cp);
  struct FactoryMode {
    char name[9];
    std::array<uint8_t, 8> options;  // bytes 8 to 15
    std::array<uint8_t, 4> tail;     // bytes 28 to 31
  };
  constexpr std::array<FactoryMode, kFactoryModeCount> kModes = {{
      {"RPT 1   ", {2, 1, 0, 1, 0, 2, 1, 1}, {0x12, 0x34, 0x00, 0x7F}},
      {"TALKARND", {0, 0, 1, 0, 1, 0, 2, 0}, {0x01, 0x02, 0x03, 0x04}},
      {"SITE B  ", {1, 1, 2, 1, 1, 1, 0, 1}, {0xA0, 0x0B, 0xFF, 0x10}},
      {"SECURE  ", {2, 0, 1, 0, 0, 2, 2, 1}, {0x55, 0xAA, 0x00, 0x01}},
  }};
  // The mode-wide bytes 22 to 27 (PTT order, delays, tones) are alike in
  // every mode record.
  constexpr std::array<uint8_t, 6> kModeWide = {3, 0x64, 0xC8, 1, 1, 0};
  for (size_t i = 0; i < kModes.size(); ++i) {
    uint8_t* block = cp + (i + 1) * 32;
    std::copy_n(kModes[i].name, 8, block);
    std::copy(kModes[i].options.begin(), kModes[i].options.end(), block + 8);
    std::copy(kModeWide.begin(), kModeWide.end(), block + 22);
    std::copy(kModes[i].tail.begin(), kModes[i].tail.end(), block + 28);
  }
  uint16_t sum = 0;
  for (size_t i = 2; i < size_t{kFactoryModeCount + 1} * 32; ++i) {
    sum = static_cast<uint16_t>(sum + cp[i]);
  }
  cp[0] = static_cast<uint8_t>(sum >> 8);
  cp[1] = static_cast<uint8_t>(sum & 0xFF);
  m[kVersionMajorBusAddress] = kFactoryVersionMajor;
  m[kVersionMinorBusAddress] = kFactoryVersionMinor;
  for (size_t t = 0; t < kAlignmentTargets.size(); ++t) {
    m[kAlignmentAddress + t] = kAlignmentTargets[t].factory;
  }
  return m;
}

void LoadRepeaterMemory(VirtualRepeater& r) {
  r.memory = FactoryRepeaterMemory();
  const std::string& path = r.settings.memory_file;
  if (path.empty()) return;
  std::string text;
  BoundedRead read = ReadBoundedFile(path, kRepeaterMemorySize, text);
  if (read.status == BoundedReadStatus::kMissing) return;  // the first write-back makes it
  if (read.status == BoundedReadStatus::kNotRegular || read.status == BoundedReadStatus::kFailed) {
    r.memory_file_usable = false;
    r.notices->push_back(MemoryNotice(r, BoundedReadReason(read, kRepeaterMemorySize)));
    return;
  }
  // An empty file is one a program made to lock, not yet written.
  if (text.empty()) return;
  if (read.status == BoundedReadStatus::kTooLarge || text.size() != kRepeaterMemorySize) {
    // Not a memory file of ours: leave it as it is and start from the factory.
    r.memory_file_usable = false;
    r.notices->push_back(MemoryNotice(r, "not 65536 bytes, factory contents used"));
    return;
  }
  r.memory.assign(text.begin(), text.end());
}

bool TakeRepeaterMemory(VirtualRepeater& r) {
  r.memory_held_elsewhere = false;
  if (r.settings.memory_file.empty() || r.memory_fd >= 0) return true;  // ours already
  switch (LockMemoryFile(r)) {
    case Lock::kTaken:
      // Read afresh: another program may have saved since. What changed
      // here without the file (nothing had opened the line) stays.
      if (!r.memory_dirty) ReadLockedFile(r);
      return true;
    case Lock::kInUse:
      r.memory_held_elsewhere = true;
      r.notices->push_back(MemoryNotice(r, "in use by another program"));
      return false;
    case Lock::kUnlocked:
      break;
  }
  return true;
}

bool GiveBackRepeaterMemory(VirtualRepeater& r) {
  if (r.memory_held_elsewhere) {
    r.memory_held_elsewhere = false;
    return true;
  }
  if (!SaveRepeaterMemory(r)) return false;  // still ours, unsaved
  UnlockMemoryFile(r);
  return true;
}

bool EndRepeaterMemory(VirtualRepeater& r) {
  bool saved = SaveRepeaterMemory(r);
  UnlockMemoryFile(r);
  return saved;
}

bool SaveRepeaterMemory(VirtualRepeater& r) {
  if (!r.memory_dirty || r.settings.memory_file.empty() || !r.memory_file_usable) return true;
  bool locked_here = false;
  if (r.memory_fd < 0) {
    Lock lock = LockMemoryFile(r);
    if (lock == Lock::kInUse) {
      Warn(r, "cannot write: in use by another program");
      return false;
    }
    locked_here = lock == Lock::kTaken;
  }
  SafeWrite w;
  w.target = r.settings.memory_file;
  w.temp = r.settings.memory_file + ".XXXXXX";
  w.unique_temp = true;
  bool saved = WriteFileSafely(w, r.memory);
  if (!saved) {
    Warn(r, "cannot write: " + SafeWriteReason(w));
  } else {
    r.memory_dirty = false;
    ++r.counters.memory_saves;
  }
  if (locked_here && saved) UnlockMemoryFile(r);
  return saved;  // still dirty on a failure: the next close or the end of the run tries again
}
