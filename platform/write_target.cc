/*
 * Works out which file a path finally names and whether it may be written, without changing
 * anything on disk. ResolveWriteTarget follows links one at a time, then sorts what it finds by
 * type and permission. DirectoryOfPath anchors relative links, and NewFileMode supplies the mode
 * when nothing is there yet.
 */
#include "platform/write_target.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// As the kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

}  // namespace

std::string DirectoryOfPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t NewFileMode() {
  // The umask can only be read by setting it; the programs run one thread.
  mode_t mask = ::umask(022);
  ::umask(mask);
  // A umask of 027 leaves 0640.
  return 0666 & ~mask;
}

WriteTarget ResolveWriteTarget(const std::string& path) {
  WriteTarget t;
  t.path = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(t.path.c_str(), &st) != 0) {
      // A dangling link ends here too, with path naming the missing file it points to.
      if (errno == ENOENT) {
        t.status = WriteTargetStatus::kNew;
        t.mode = NewFileMode();
      } else {
        t.refusal = Status::FromErrno(errno);
      }
      return t;
    }
    if (S_ISLNK(st.st_mode)) {
      // Forty links are followed and the next one gives ELOOP, which also ends a ring.
      if (links == kMaxLinks) {
        t.refusal = Status::FromErrno(ELOOP);
        return t;
      }
      char buf[PATH_MAX];
      ssize_t n = ::readlink(t.path.c_str(), buf, sizeof buf);
      // readlink cuts a long target without an error, so a full buffer counts as too long.
      if (n < 0 || static_cast<size_t>(n) == sizeof buf) {
        t.refusal = Status::FromErrno(n < 0 ? errno : ENAMETOOLONG);
        return t;
      }
      std::string to(buf, static_cast<size_t>(n));
      // A relative link starts from its own directory: /a/b pointing to c gives /a/c.
      t.path = to.front() == '/' ? to : DirectoryOfPath(t.path) + "/" + to;
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      t.status = WriteTargetStatus::kNotRegular;
      t.refusal = Status::Error(StatusCode::kNotRegular, "not a regular file", EISDIR);
      return t;
    }
    t.mode = st.st_mode & 07777;
    t.uid = st.st_uid;
    t.gid = st.st_gid;
    // Root may write any file; what its mode says counts all the same.
    if ((st.st_mode & 0222) == 0) {
      t.status = WriteTargetStatus::kReadOnly;
    } else if (::access(t.path.c_str(), W_OK) == 0) {
      t.status = WriteTargetStatus::kReplace;
    } else if (errno == EACCES || errno == EROFS) {
      t.status = WriteTargetStatus::kReadOnly;
    } else {
      t.refusal = Status::FromErrno(errno);
    }
    if (t.status == WriteTargetStatus::kReadOnly) {
      t.refusal = Status::Error(StatusCode::kDenied, "read-only", EACCES);
    }
    return t;
  }
}

bool WriteTargetUsable(const WriteTarget& t) {
  return t.status == WriteTargetStatus::kNew || t.status == WriteTargetStatus::kReplace;
}
