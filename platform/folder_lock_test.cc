/*
 * Checks that a FolderLock keeps another process out while it lives and lets it in afterwards, by
 * forking a child that tries the lock without waiting.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

// Whether another process may take the folder's lock right now.
bool OtherProcessMayLock(const std::string& dir) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // Opened anew because flock belongs to the open file description: the descriptor inherited
    // through fork would share the parent's lock.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    // _exit skips the test program's exit handlers, and any lock the child got ends with it.
    _exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FolderLock, HoldsOffOtherProcessesUntilItGoes) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "rpt-lock-XXXXXX").string();
  const std::string dir = ::mkdtemp(tmpl.data());
  {
    FolderLock lock(dir);
    ASSERT_TRUE(lock.held());
    EXPECT_FALSE(OtherProcessMayLock(dir));
  }
  EXPECT_TRUE(OtherProcessMayLock(dir));
  FolderLock missing(dir + "/nothing");
  EXPECT_FALSE(missing.held());
  EXPECT_EQ(missing.status().code(), StatusCode::kNotFound);
  EXPECT_EQ(missing.status().sys_errno(), ENOENT);
  std::filesystem::remove_all(dir);
}

}  // namespace
