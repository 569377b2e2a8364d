#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

bool Fail(SafeWrite& w, SafeWriteStep step, int err) {
  w.failed = step;
  w.error = err;
  return false;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int CreateTemp(SafeWrite& w) {
  if (w.faults.create_errno != 0) {
    errno = w.faults.create_errno;
    return -1;
  }
  if (w.unique_temp) return ::mkostemp(w.temp.data(), O_CLOEXEC);
  int fd;
  do {
    fd = ::open(w.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The bytes a full disk still takes, and the fault's count kept up to date.
bool WriteLimited(SafeWrite& w, int fd, std::span<const uint8_t> bytes) {
  int64_t* left = w.faults.space_left;
  size_t want = bytes.size();
  if (left != nullptr && *left >= 0) want = std::min<size_t>(want, static_cast<size_t>(*left));
  size_t done = 0;
  bool ok = WriteAll(fd, bytes.first(want), &done);
  if (left != nullptr && *left >= 0) *left -= static_cast<int64_t>(done);
  if (ok && want < bytes.size()) {
    errno = ENOSPC;
    ok = false;
  }
  return ok;
}

}  // namespace

bool FlushToDisk(int fd) { return ::fsync(fd) == 0; }

bool WriteAll(int fd, std::span<const uint8_t> data, size_t* written) {
  size_t done = 0;
  bool ok = true;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (written != nullptr) *written = done;
  return ok;
}

bool PrepareSafeWrite(SafeWrite& w, std::span<const uint8_t> bytes) {
  w.failed = SafeWriteStep::kNone;
  w.error = 0;
  w.temp_written = false;
  int fd = CreateTemp(w);
  if (fd < 0) return Fail(w, SafeWriteStep::kCreate, errno);
  // Each step keeps the reason of its own failure; a later step's errno must
  // not stand in for it.
  SafeWriteStep step = SafeWriteStep::kNone;
  int err = 0;
  if (w.mode >= 0 && ::fchmod(fd, static_cast<mode_t>(w.mode)) != 0) {
    step = SafeWriteStep::kMode;
    err = errno;
  } else if (!WriteLimited(w, fd, bytes)) {
    step = SafeWriteStep::kWrite;
    err = errno;
  } else if (w.faults.sync_errno != 0 || !FlushToDisk(fd)) {
    step = SafeWriteStep::kSync;
    err = w.faults.sync_errno != 0 ? w.faults.sync_errno : errno;
  }
  int rc = ::close(fd);
  int close_err = w.faults.close_errno != 0 ? w.faults.close_errno : (rc != 0 && errno != EINTR ? errno : 0);
  if (step == SafeWriteStep::kNone && close_err != 0) {
    step = SafeWriteStep::kClose;
    err = close_err;
  }
  if (step != SafeWriteStep::kNone) {
    ::unlink(w.temp.c_str());
    return Fail(w, step, err);
  }
  w.temp_written = true;
  return true;
}

bool CommitSafeWrite(SafeWrite& w) {
  if (!w.temp_written) return false;
  int err = w.faults.rename_errno;
  if (err == 0 && ::rename(w.temp.c_str(), w.target.c_str()) != 0) err = errno;
  if (err != 0) {
    AbandonSafeWrite(w);
    return Fail(w, SafeWriteStep::kRename, err);
  }
  w.temp_written = false;
  // The rename is on disk only once its directory is.
  int dir = ::open(ParentOf(w.target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return true;
  if (w.faults.sync_errno == 0 && w.faults.dir_sync_errno == 0) FlushToDisk(dir);
  ::close(dir);
  return true;
}

void AbandonSafeWrite(SafeWrite& w) {
  if (!w.temp_written) return;
  ::unlink(w.temp.c_str());
  w.temp_written = false;
}

bool WriteFileSafely(SafeWrite& w, std::span<const uint8_t> bytes) {
  return PrepareSafeWrite(w, bytes) && CommitSafeWrite(w);
}
