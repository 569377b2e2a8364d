// Reading a whole file that comes from outside the program (HOST.INI, a help
// file to install, the virtual repeater's memory) so that no file can stall
// or exhaust it: the open never blocks (a FIFO waits for no writer, a device
// for no carrier), only a regular file is read, and never more of it than
// the caller's bound.
#ifndef PLATFORM_BOUNDED_READ_H_
#define PLATFORM_BOUNDED_READ_H_

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/status.h"

enum class BoundedReadStatus {
  kOk,
  kMissing,     // no such file (ENOENT)
  kNotRegular,  // a directory, FIFO, device or socket: nothing was read
  kTooLarge,    // more than max_bytes: the first max_bytes were read
  kFailed,      // the open or a read failed with `error`
};

struct BoundedRead {
  BoundedReadStatus status = BoundedReadStatus::kOk;
  int error = 0;  // the errno of kMissing and kFailed
  mode_t not_regular = 0;  // the file type of kNotRegular (S_IFIFO, ...)
};

// Reads the file at path into out (replaced), at most max_bytes of it.
BoundedRead ReadBoundedFile(const std::string& path, size_t max_bytes, std::string& out);

// Why a read failed, for a message: "not a regular file (a FIFO)", "larger
// than N bytes" or the host's text for the errno.
std::string BoundedReadReason(const BoundedRead& r, size_t max_bytes);
// The same as a result: ok, or the failure's kind with that reason.
Status BoundedReadResult(const BoundedRead& r, size_t max_bytes);

#endif  // PLATFORM_BOUNDED_READ_H_
