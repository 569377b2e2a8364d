// A lock on a folder, held while a file in it is read, changed and replaced
// as one step: two programs that append to the same file one after the
// other never lose each other's line. The lock is the kernel's flock on the
// folder itself, so it goes with the process however that ends, and every
// writer of the folder takes the same one whichever file it replaces.
#ifndef PLATFORM_FOLDER_LOCK_H_
#define PLATFORM_FOLDER_LOCK_H_

#include <string>

#include "platform/status.h"

class FolderLock {
 public:
  // Waits for the lock on the folder at path. held() says whether it was
  // taken; without it (a folder that cannot be opened) status says why.
  explicit FolderLock(const std::string& path);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return fd_ >= 0; }
  const Status& status() const { return status_; }

 private:
  int fd_ = -1;
  Status status_;
};

#endif  // PLATFORM_FOLDER_LOCK_H_
