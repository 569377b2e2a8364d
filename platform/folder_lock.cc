/*
 * Opens the folder and waits for an exclusive flock on it; when either fails, fd_ ends as -1 and
 * status_ keeps the reason.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

FolderLock::FolderLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    status_ = Status::FromErrno(errno);
    return;
  }
  int r;
  // A signal can interrupt the wait, which then starts over.
  do {
    r = ::flock(fd_, LOCK_EX);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    // Read before the close, which may change errno.
    status_ = Status::FromErrno(errno);
    ::close(fd_);
    fd_ = -1;
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with the descriptor
}
