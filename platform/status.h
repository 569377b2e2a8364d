// How the host-facing code says that something failed: a code of our own
// saying what kind of failure it was, the host's errno where one caused it,
// and the reason in words, ready to follow a "NAME: " in a message. Success
// holds nothing and costs one compare to test. Nothing here throws.
//
// The DOS-like file calls keep their own sticky result (platform/files.h),
// which is what the programs show; the bus keeps its BusResult codes, which
// are the protocol's own.
#ifndef PLATFORM_STATUS_H_
#define PLATFORM_STATUS_H_

#include <cstdint>
#include <string>
#include <utility>

enum class StatusCode : uint8_t {
  kOk,
  kNotFound,    // no such file, folder or device
  kDenied,      // not permitted, or a read-only file
  kExists,      // the name is taken, or holds a file that may not be replaced
  kNotRegular,  // a directory, FIFO, device or socket where a file was wanted
  kTooLarge,    // more than the reader's bound
  kBusy,        // held by another program
  kNoSpace,     // the disk or the quota is full
  kUnusable,    // there, but not what was asked for (not a serial device)
  kFailed,      // any other failure of the host
};

// The kind of failure a host errno stands for; kOk for 0.
StatusCode StatusCodeForErrno(int err);

class Status {
 public:
  Status() = default;  // success

  static Status Ok() { return Status(); }
  static Status Error(StatusCode code, std::string reason, int sys_errno = 0) {
    return Status(code, std::move(reason), sys_errno);
  }
  // The kind for err and, unless one is given, the host's text for it.
  static Status FromErrno(int err);
  static Status FromErrno(int err, std::string reason);

  bool ok() const { return code_ == StatusCode::kOk; }
  StatusCode code() const { return code_; }
  // The errno behind the failure; 0 where the host gave none.
  int sys_errno() const { return sys_errno_; }
  // Empty on success.
  const std::string& reason() const { return reason_; }

 private:
  Status(StatusCode code, std::string reason, int sys_errno)
      : code_(code), sys_errno_(sys_errno), reason_(std::move(reason)) {}

  StatusCode code_ = StatusCode::kOk;
  int sys_errno_ = 0;
  std::string reason_;
};

#endif  // PLATFORM_STATUS_H_
