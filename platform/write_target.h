// Where a file that is written safely (a temporary file renamed over it)
// ends up, and with which permissions. A link is followed to the file it
// names, so that the temporary goes into that file's directory and the link
// stays a link; a new file gets the permissions the umask leaves, a replaced
// one keeps its own and its owner and group; a file that may not be written
// is refused, rather than renamed over, as is anything that is not a
// regular file.
#ifndef PLATFORM_WRITE_TARGET_H_
#define PLATFORM_WRITE_TARGET_H_

#include <sys/types.h>

#include <string>

#include "platform/status.h"

enum class WriteTargetStatus {
  kNew,         // nothing there yet: the file is made
  kReplace,     // a regular file that may be written: it is replaced
  kReadOnly,    // a regular file without write permission
  kNotRegular,  // a directory, FIFO, device or socket
  kFailed,      // the path cannot be looked at
};

struct WriteTarget {
  WriteTargetStatus status = WriteTargetStatus::kFailed;
  std::string path;  // the file itself, every link followed
  mode_t mode = 0;   // the permission bits the written file gets
  // The owner and group a file to be replaced has, which the written file
  // keeps; -1 for a new one.
  uid_t uid = static_cast<uid_t>(-1);
  gid_t gid = static_cast<gid_t>(-1);
  // Why the file may not be written, ok for kNew and kReplace: "read-only"
  // (EACCES), "not a regular file" (EISDIR), or the host's text for the
  // errno of kFailed (ELOOP for a ring of links).
  Status refusal;
};

// Looks at path as it stands now.
WriteTarget ResolveWriteTarget(const std::string& path);
// Whether a target may be written: kNew or kReplace.
bool WriteTargetUsable(const WriteTarget& t);

// The directory a file lies in ("." for a bare name).
std::string DirectoryOfPath(const std::string& path);
// The permission bits the umask leaves of 0666.
mode_t NewFileMode();

#endif  // PLATFORM_WRITE_TARGET_H_
