/*
 * Implements SerialOs on the host itself with direct POSIX and Linux calls, and builds the sysfs
 * paths its lookups use. Failures travel back as errno values in the return value, while the calls
 * made here put the caller's errno back before they return. The object holds nothing but the lock
 * folder's name: descriptors belong to the caller, who gets one from Open and must hand it to
 * Close, and destroying the object closes none.
 */
#include "serial/serial_os.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/bounded_read.h"
#include "serial/lock_holder.h"

namespace {

// A sysfs number's file (the latency timer, the receive trigger) holds a few
// digits and a line end.
constexpr size_t kLatencyTextBytes = 16;

// errno must still be the one of the call passed in, so nothing may run between that call and this
// test.
int Result(int rc) { return rc == 0 ? 0 : errno; }

// Any result that isn't negative counts as success and becomes 0; answers come back through arg.
template <typename Arg>
int Ioctl(int fd, unsigned long request, Arg arg) {
  int rc;
  do {
    rc = ioctl(fd, request, arg);
  } while (rc < 0 && errno == EINTR);
  return rc < 0 ? errno : 0;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string comes back.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

constexpr std::string_view kDevFolder = "/dev/";
constexpr mode_t kLockFileMode = 0644;  // anyone may read whose it is

// 0, or the errno of the write that failed (a write taking nothing is a
// full disk).
int WriteWhole(int fd, const std::string& text) {
  // A write may take only part of the text, so each round goes on from what is done.
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// A sysfs setting that holds a number; `out` is left alone without one.
bool ReadNumber(const std::string& path, int& out) {
  std::string text;
  // Parsed into a local first, so that a failed read or text without digits leaves the caller's
  // default, such as -1, in place.
  int value = 0;
  if (ReadBoundedFile(path, kLatencyTextBytes, text).status != BoundedReadStatus::kOk ||
      std::sscanf(text.c_str(), "%d", &value) != 1) {
    return false;
  }
  out = value;
  return true;
}

class HostSerialOs final : public SerialOs {
 public:
  explicit HostSerialOs(std::string lock_directory) : lock_directory_(std::move(lock_directory)) {}

  int Open(const std::string& path, int& fd) override {
    int saved = errno;
    // O_NONBLOCK also keeps the open itself from waiting for a carrier on the line.
    fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    errno = saved;
    return error;
  }

  void Close(int fd) override {
    int saved = errno;
    // Not repeated on EINTR: Linux has freed the descriptor by then, and a second close could hit
    // one another thread has just opened.
    close(fd);
    errno = saved;
  }

  int Lock(int fd) override {
    int saved = errno;
    int error = Result(flock(fd, LOCK_EX | LOCK_NB));
    errno = saved;
    // A lock held elsewhere is reported as EBUSY, so callers have one value to test for.
    return error == EWOULDBLOCK ? EBUSY : error;
  }

  int Read(int fd, uint8_t* bytes, size_t size, size_t& got) override {
    int saved = errno;
    got = 0;
    ssize_t n;
    do {
      n = read(fd, bytes, size);
    } while (n < 0 && errno == EINTR);
    int error = 0;
    // A read of 0 bytes and EAGAIN both end as result 0 with got 0; a hang-up has to be learned
    // from Poll.
    if (n > 0) {
      got = static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN) {
      error = errno;
    }
    errno = saved;
    return error;
  }

  int Write(int fd, const uint8_t* bytes, size_t size, size_t& done) override {
    int saved = errno;
    done = 0;
    ssize_t n;
    do {
      n = write(fd, bytes, size);
    } while (n < 0 && errno == EINTR);
    // Unlike in Read, EAGAIN comes back as an error. A short write is a success with done below
    // size, and the caller sends the rest.
    int error = n < 0 ? errno : 0;
    if (n > 0) done = static_cast<size_t>(n);
    errno = saved;
    return error;
  }

  PollOutcome Poll(int fd, uint64_t timeout_us) override {
    int saved = errno;
    // 1500000 us becomes 1 s and 500000000 ns; tv_nsec must stay below one second.
    timespec ts{static_cast<time_t>(timeout_us / 1000000u),
                static_cast<long>(timeout_us % 1000000u * 1000u)};
    pollfd pfd{fd, POLLIN, 0};
    int n = ppoll(&pfd, 1, &ts, nullptr);
    errno = saved;
    if (n <= 0) return PollOutcome::kTimeout;  // EINTR too: the caller's deadline decides
    // Input is tested before the hang-up, since both can be set at once and the last bytes must
    // still be read.
    if ((pfd.revents & POLLIN) != 0) return PollOutcome::kReadable;
    if ((pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return PollOutcome::kHangup;
    return PollOutcome::kTimeout;
  }

  int GetAttr(int fd, termios& t) override {
    int saved = errno;
    int error = Result(tcgetattr(fd, &t));
    errno = saved;
    return error;
  }

  int SetAttr(int fd, const termios& t) override {
    int saved = errno;
    // tcsetattr succeeds if it could make any of the changes; only GetAttr shows which ones took.
    int error = Result(tcsetattr(fd, TCSANOW, &t));
    errno = saved;
    return error;
  }

  int Flush(int fd) override {
    int saved = errno;
    int error = Result(tcflush(fd, TCIOFLUSH));
    errno = saved;
    return error;
  }

  int ModemBits(int fd, int& bits) override { return Keep([&] { return Ioctl(fd, TIOCMGET, &bits); }); }
  // Raises just the lines named in bits and leaves the others, so no ModemBits call is needed
  // first.
  int SetModemBits(int fd, int bits) override {
    return Keep([&] { return Ioctl(fd, TIOCMBIS, &bits); });
  }
  int ClearModemBits(int fd, int bits) override {
    return Keep([&] { return Ioctl(fd, TIOCMBIC, &bits); });
  }
  int Counters(int fd, serial_icounter_struct& c) override {
    return Keep([&] { return Ioctl(fd, TIOCGICOUNT, &c); });
  }
  int GetSerial(int fd, serial_struct& s) override {
    return Keep([&] { return Ioctl(fd, TIOCGSERIAL, &s); });
  }
  int SetSerial(int fd, const serial_struct& s) override {
    return Keep([&] { return Ioctl(fd, TIOCSSERIAL, &s); });
  }
  int Exclusive(int fd, bool on) override {
    return Keep([&] { return Ioctl(fd, on ? TIOCEXCL : TIOCNXCL, nullptr); });
  }

  DeviceIdentity Identify(const std::string& path) override {
    DeviceIdentity id;
    int saved = errno;
    // A stable name (/dev/serial/by-id/...) is a link to the tty itself.
    char* real = realpath(path.c_str(), nullptr);
    // When the path doesn't resolve, the identity keeps its defaults. /dev/pts/3 gives tty "3" and
    // node "pts/3"; the parts below are each filled independently.
    if (real != nullptr) {
      std::string node = real;
      std::free(real);
      id.tty = BaseName(node);
      if (node.starts_with(kDevFolder)) id.node = node.substr(kDevFolder.size());
      char target[PATH_MAX];
      // readlink adds no terminating null, so the length it returns bounds the string.
      ssize_t n = readlink(TtyDriverLinkPath(id.tty).c_str(), target, sizeof target - 1);
      if (n > 0) id.driver = BaseName(std::string(target, static_cast<size_t>(n)));
      // The path is stored only with a number read from it, so a path that isn't empty means the
      // value is real.
      if (ReadNumber(TtyLatencyTimerPath(id.tty), id.latency_timer_ms)) {
        id.latency_timer_path = TtyLatencyTimerPath(id.tty);
      }
      if (ReadNumber(TtyRxTriggerPath(id.tty), id.rx_trigger_bytes)) {
        id.rx_trigger_path = TtyRxTriggerPath(id.tty);
      }
    }
    errno = saved;
    return id;
  }

  int ExclusiveHeld(int fd, bool& on) override {
    int value = 0;
    int error = Keep([&] { return Ioctl(fd, TIOCGEXCL, &value); });
    on = error == 0 && value != 0;
    return error;
  }

  int LockHolder(const std::string& path) override { return FlockHolderOfPath(path); }

  std::string LockDirectory() override { return lock_directory_; }

  // Written under a name of this process's own and linked into place, so
  // that nobody ever reads a lock file without its PID.
  int CreateLockFile(const std::string& path, const std::string& text) override {
    int saved = errno;
    // Kept in the lock file's own folder, because link can't cross file systems:
    // /run/lock/LCK..ttyUSB0 is prepared as /run/lock/LTMP.1234 by process 1234.
    std::string temp = path.substr(0, path.rfind('/') + 1) + "LTMP." + std::to_string(getpid());
    unlink(temp.c_str());  // a leftover of a process that had this PID
    int error = 0;
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
    if (fd < 0) {
      error = errno;
    } else {
      // The umask may have trimmed the mode given to open; fchmod sets it exactly.
      error = fchmod(fd, kLockFileMode) == 0 ? WriteWhole(fd, text) : errno;
      // Close can report a write that failed late, but it mustn't hide an earlier error.
      if (close(fd) != 0 && error == 0) error = errno;
      // Unlike rename, link fails with EEXIST on a taken name, so of two programs racing for the
      // lock one loses.
      if (error == 0 && link(temp.c_str(), path.c_str()) != 0) error = errno;
      // Drops only the temporary name; after a successful link the file lives on under path.
      unlink(temp.c_str());
    }
    errno = saved;
    return error;
  }

  int ReadLockFile(const std::string& path, std::string& text) override {
    int saved = errno;
    BoundedRead r = ReadBoundedFile(path, kMaxLockFileText, text);
    errno = saved;
    switch (r.status) {
      case BoundedReadStatus::kOk:
      // An overlong file still counts as read; the caller judges the text.
      case BoundedReadStatus::kTooLarge:
        return 0;
      case BoundedReadStatus::kNotRegular:
        return EINVAL;
      case BoundedReadStatus::kMissing:
      case BoundedReadStatus::kFailed:
        break;
    }
    return r.error;
  }

  int RemoveLockFile(const std::string& path) override {
    int saved = errno;
    int error = Result(unlink(path.c_str()));
    errno = saved;
    return error;
  }

  int ProcessId() override { return static_cast<int>(getpid()); }

  bool ProcessAlive(int pid) override {
    // To kill, 0 and negative numbers mean process groups, not one process.
    if (pid <= 0) return false;
    int saved = errno;
    // Signal 0 only checks that the process exists; EPERM means it does but belongs to another
    // user.
    bool alive = kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    errno = saved;
    return alive;
  }

  std::string ProcessName(int pid) override { return HostProcessName(pid); }

  int SetRxTrigger(const std::string& tty, int bytes) override {
    int saved = errno;
    // Opened without O_CREAT, so a port that lacks the setting gives ENOENT.
    int fd = open(TtyRxTriggerPath(tty).c_str(), O_WRONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : WriteWhole(fd, std::to_string(bytes) + "\n");
    if (fd >= 0) close(fd);
    errno = saved;
    return error;
  }

 private:
  std::string lock_directory_;

  // The call must return its error itself, as errno is put back afterwards.
  template <typename Fn>
  static int Keep(Fn&& call) {
    int saved = errno;
    int error = call();
    errno = saved;
    return error;
  }
};

}  // namespace

std::unique_ptr<SerialOs> MakeHostSerialOs(const std::string& lock_directory) {
  return std::make_unique<HostSerialOs>(lock_directory);
}

std::string TtyDriverLinkPath(const std::string& tty) {
  return "/sys/class/tty/" + tty + "/device/driver";
}

std::string TtyLatencyTimerPath(const std::string& tty) {
  return "/sys/class/tty/" + tty + "/device/latency_timer";
}

// This setting sits with the tty itself, not under its device folder like the two above.
std::string TtyRxTriggerPath(const std::string& tty) {
  return "/sys/class/tty/" + tty + "/rx_trig_bytes";
}
