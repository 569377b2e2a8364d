// Who holds a lock, as far as the host tells: the kernel lists every flock
// in /proc/locks with the PID that took it and the file's device and inode,
// and /proc/PID/comm names the program. Used to say "in use by rptprog (PID
// 4242)" instead of a bare "in use" when a device or a memory file is held.
#ifndef SERIAL_LOCK_HOLDER_H_
#define SERIAL_LOCK_HOLDER_H_

#include <sys/types.h>

#include <string>
#include <string_view>

// The PID of the flock on the file (dev, ino) in a /proc/locks listing; 0
// when none is listed (or only one without a PID, as an OFD lock has).
// Waiters ("->" lines) and POSIX record locks are not holders of a flock.
int FlockHolderInListing(std::string_view proc_locks, dev_t dev, ino_t ino);

// The host's: the flock holder of the file at path (links followed), 0
// when unknown.
int FlockHolderOfPath(const std::string& path);

// The program's name from /proc/PID/comm, bytes outside printable ASCII
// shown as \xNN; empty when there is no such process or it cannot be read.
std::string HostProcessName(int pid);

// "in use by rptprog (PID 4242)", "in use by PID 4242" without a name, or
// "in use by another program" when no holder is known (pid <= 0).
std::string InUseText(int pid, std::string_view name);

#endif  // SERIAL_LOCK_HOLDER_H_
