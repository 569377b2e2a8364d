// Opening a file whose name came from outside (a setting, an argument, a
// file of the folder) the one way every reader and writer of the programs
// does: the open never waits (a FIFO for its other end, a device for its
// carrier), never makes a terminal the program's own, and keeps nothing
// but a regular file. What stood there instead is told by its kind, so that
// a message can name the FIFO or the device.
#ifndef PLATFORM_REGULAR_FILE_H_
#define PLATFORM_REGULAR_FILE_H_

#include <sys/types.h>

#include <string>

#include "platform/status.h"

struct RegularFile {
  int fd = -1;  // open: a regular file, to be closed by the caller
  // Otherwise why not: kNotRegular in NotRegularText's words, or the open's
  // own failure with its errno.
  Status status;
  mode_t not_regular = 0;  // the file type (S_IFIFO, S_IFCHR, ...) of what was refused
};

// open(2) of path with flags (O_CLOEXEC, O_NONBLOCK and O_NOCTTY added) and,
// when the file is created, mode; anything but a regular file is closed
// again at once. Interrupted opens are retried.
RegularFile OpenRegularFile(const std::string& path, int flags, mode_t mode = 0666);

// "not a regular file (a FIFO)", "not a regular file (a character device)".
std::string NotRegularText(mode_t type);

#endif  // PLATFORM_REGULAR_FILE_H_
