#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace {

struct KindName {
  mode_t type;
  std::string_view name;
};

constexpr KindName kKindNames[] = {
    {S_IFIFO, "a FIFO"},       {S_IFCHR, "a character device"}, {S_IFBLK, "a block device"},
    {S_IFDIR, "a directory"},  {S_IFSOCK, "a socket"},
};

// What stood at the name instead of a regular file.
RegularFile Refused(mode_t mode) {
  RegularFile f;
  f.not_regular = mode & S_IFMT;
  f.status = Status::Error(StatusCode::kNotRegular, NotRegularText(f.not_regular));
  return f;
}

}  // namespace

RegularFile OpenRegularFile(const std::string& path, int flags, mode_t mode) {
  RegularFile f;
  // Looked at first, so that a device is never opened at all (opening a
  // serial device raises its lines); the descriptor is looked at again
  // below, as the name may change hands in between.
  struct stat named {};
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) return Refused(named.st_mode);
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    f.status = Status::FromErrno(errno);
    return f;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    f.status = Status::FromErrno(errno);
    ::close(fd);
    return f;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Refused(st.st_mode);
  }
  f.fd = fd;
  return f;
}

std::string NotRegularText(mode_t type) {
  for (const KindName& k : kKindNames) {
    if (k.type == (type & S_IFMT)) return "not a regular file (" + std::string(k.name) + ")";
  }
  return "not a regular file";
}
