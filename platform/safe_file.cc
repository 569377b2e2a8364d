#include "platform/safe_file.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/exit_guard.h"

namespace {

std::string UserName(uid_t uid);
std::string GroupName(gid_t gid);

// Why the step failed, in words: the owner who would lose a file a writer
// may not give back, else the host's text.
Status Fail(SafeWrite& w, SafeWriteStep step, int err) {
  w.failed = step;
  if (step == SafeWriteStep::kOwner && (err == EPERM || err == EINVAL)) {
    w.status = Status::Error(StatusCode::kDenied,
                             "owned by " + UserName(w.owner) + " (group " + GroupName(w.group) +
                                 "), who would lose it",
                             err);
  } else {
    w.status = Status::FromErrno(err);
  }
  return w.status;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int CreateTempNow(SafeWrite& w) {
  if (w.faults.create_errno != 0) {
    errno = w.faults.create_errno;
    return -1;
  }
  if (w.unique_temp) {
    size_t x = w.temp.rfind("XXXXXX");
    if (x == std::string::npos) {
      errno = EINVAL;
      return -1;
    }
    int suffix = static_cast<int>(w.temp.size() - (x + 6));
    return ::mkostemps(w.temp.data(), suffix, O_CLOEXEC);
  }
  int fd;
  do {
    fd = ::open(w.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int CreateTemp(SafeWrite& w) {
  // The temporary is always either guarded or gone.
  ExitGuardHold held;
  int fd = CreateTempNow(w);
  if (fd >= 0) ExitGuardAddTemporaryFile(w.temp.c_str());
  return fd;
}

void RemoveTemp(SafeWrite& w) {
  ExitGuardHold held;
  ::unlink(w.temp.c_str());
  ExitGuardRemoveTemporaryFile(w.temp.c_str());
}

std::string BaseNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Where the file goes; false after Fail when it may not be written.
bool ChooseDestination(SafeWrite& w, mode_t& mode) {
  w.owner = static_cast<uid_t>(-1);
  w.group = static_cast<gid_t>(-1);
  if (w.no_replace) {
    w.destination = w.target;
    mode = w.mode >= 0 ? static_cast<mode_t>(w.mode) : NewFileMode();
    return true;
  }
  WriteTarget t = ResolveWriteTarget(w.target);
  if (!WriteTargetUsable(t)) {
    const bool read_only = t.status == WriteTargetStatus::kReadOnly;
    const bool not_regular = t.status == WriteTargetStatus::kNotRegular;
    const int err = read_only ? EACCES : not_regular ? EISDIR : t.error;
    w.failed = SafeWriteStep::kTarget;
    w.status = Status::FromErrno(err, WriteTargetReason(t));
    return false;
  }
  if (t.path != w.target) w.temp = DirectoryOfPath(t.path) + "/" + BaseNameOf(w.temp);
  w.destination = t.path;
  mode = w.mode >= 0 ? static_cast<mode_t>(w.mode) : t.mode;
  w.owner = t.uid;
  w.group = t.gid;
  return true;
}

// Gives the temporary the owner and group of the file it replaces, where
// they are not its own already (root's save into a technician's folder); 0
// or the errno of a writer that may not.
int KeepOwner(const SafeWrite& w, int fd) {
  if (w.owner == static_cast<uid_t>(-1)) return 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (st.st_uid == w.owner && st.st_gid == w.group) return 0;
  return ::fchown(fd, st.st_uid == w.owner ? static_cast<uid_t>(-1) : w.owner,
                  st.st_gid == w.group ? static_cast<gid_t>(-1) : w.group) == 0
             ? 0
             : errno;
}

std::string UserName(uid_t uid) {
  char buf[1024];
  passwd pw{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found != nullptr) return pw.pw_name;
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  char buf[1024];
  group gr{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &gr, buf, sizeof buf, &found) == 0 && found != nullptr) return gr.gr_name;
  return std::to_string(gid);
}

FileIdentity IdentityOf(const struct stat& st) {
  constexpr int64_t kNanosPerSecond = 1'000'000'000;
  return {true, st.st_dev, st.st_ino, st.st_size,
          static_cast<int64_t>(st.st_mtim.tv_sec) * kNanosPerSecond + st.st_mtim.tv_nsec};
}

// The commit of a replace_only write: the file at the destination goes
// aside in the very step that puts ours in its place, and is let go only
// if it is the one agreed on; any other is put back as it was. 0 or the
// errno; EEXIST for a file that may not be replaced.
int ReplaceOnly(SafeWrite& w) {
  const FileIdentity& agreed = *w.replace_only;
  if (!agreed.present) return RenameNoReplace(w.temp, w.destination);
  if (::renameat2(AT_FDCWD, w.temp.c_str(), AT_FDCWD, w.destination.c_str(), RENAME_EXCHANGE) != 0) {
    if (errno == ENOENT) return RenameNoReplace(w.temp, w.destination);  // gone meanwhile
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    // A file system without the exchange: looked at just before the rename.
    if (!SameFile(FileIdentityOf(w.destination), agreed)) return EEXIST;
    return ::rename(w.temp.c_str(), w.destination.c_str()) == 0 ? 0 : errno;
  }
  struct stat aside {};
  FileIdentity was;
  if (::lstat(w.temp.c_str(), &aside) == 0 && S_ISREG(aside.st_mode)) was = IdentityOf(aside);
  if (SameFile(was, agreed)) {
    ::unlink(w.temp.c_str());
    return 0;
  }
  if (::renameat2(AT_FDCWD, w.temp.c_str(), AT_FDCWD, w.destination.c_str(), RENAME_EXCHANGE) != 0) {
    // Theirs stays under the temporary's name, which is then no temporary:
    // nothing may remove it.
    int err = errno;
    ExitGuardRemoveTemporaryFile(w.temp.c_str());
    w.temp_written = false;
    return err;
  }
  return EEXIST;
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

// The temporary takes the destination's name as the write asks; 0 or the
// errno.
int PutInPlace(SafeWrite& w) {
  if (w.no_replace) return RenameNoReplace(w.temp, w.destination);
  if (w.replace_only != nullptr) return ReplaceOnly(w);
  return ::rename(w.temp.c_str(), w.destination.c_str()) == 0 ? 0 : errno;
}

}  // namespace

FileIdentity FileIdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return IdentityOf(st);
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.present == b.present && a.device == b.device && a.inode == b.inode &&
         a.size == b.size && a.modified_ns == b.modified_ns;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    int err = errno;
    ::unlink(to.c_str());
    return err;
  }
  return 0;
}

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

Status PrepareSafeWrite(SafeWrite& w, std::span<const uint8_t> bytes) {
  w.failed = SafeWriteStep::kNone;
  w.status = Status::Ok();
  w.temp_written = false;
  mode_t mode = 0;
  if (!ChooseDestination(w, mode)) return w.status;
  int fd = CreateTemp(w);
  if (fd < 0) return Fail(w, SafeWriteStep::kCreate, errno);
  // Each step keeps the reason of its own failure; a later step's errno must
  // not stand in for it.
  SafeWriteStep step = SafeWriteStep::kNone;
  int err = 0;
  // The owner first: a change of owner clears the set-user-ID bit.
  if (int owner_err = KeepOwner(w, fd); owner_err != 0) {
    step = SafeWriteStep::kOwner;
    err = owner_err;
  } else if (::fchmod(fd, mode) != 0) {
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
  int close_err = w.faults.close_errno;
  if (close_err == 0 && rc != 0 && errno != EINTR) close_err = errno;
  if (step == SafeWriteStep::kNone && close_err != 0) {
    step = SafeWriteStep::kClose;
    err = close_err;
  }
  if (step != SafeWriteStep::kNone) {
    RemoveTemp(w);
    return Fail(w, step, err);
  }
  w.temp_written = true;
  return w.status;
}

Status CommitSafeWrite(SafeWrite& w) {
  // Nothing prepared: a failed preparation's status stands.
  if (!w.temp_written) return w.status.ok() ? Fail(w, SafeWriteStep::kRename, ENOENT) : w.status;
  w.failed = SafeWriteStep::kNone;
  w.status = Status::Ok();
  if (w.faults.before_rename) w.faults.before_rename();
  int err = w.faults.rename_errno;
  {
    ExitGuardHold held;
    if (err == 0) err = PutInPlace(w);
    if (err == 0) ExitGuardRemoveTemporaryFile(w.temp.c_str());
  }
  if (err == EEXIST && (w.no_replace || w.replace_only != nullptr))
    return Fail(w, SafeWriteStep::kRename, err);
  if (err != 0 && !w.temp_written) return Fail(w, SafeWriteStep::kRename, err);
  if (err != 0) {
    AbandonSafeWrite(w);
    return Fail(w, SafeWriteStep::kRename, err);
  }
  w.temp_written = false;
  // The rename is on disk only once its directory is.
  int dir = ::open(ParentOf(w.destination).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return w.status;
  if (w.faults.sync_errno == 0 && w.faults.dir_sync_errno == 0) FlushToDisk(dir);
  ::close(dir);
  return w.status;
}

void AbandonSafeWrite(SafeWrite& w) {
  if (!w.temp_written) return;
  RemoveTemp(w);
  w.temp_written = false;
}

Status WriteFileSafely(SafeWrite& w, std::span<const uint8_t> bytes) {
  if (!PrepareSafeWrite(w, bytes).ok()) return w.status;
  return CommitSafeWrite(w);
}
