// The UUCP lock file of a serial device, the convention serial terminal
// programs (minicom, picocom, cu) keep: /run/lock/LCK..ttyUSB0 holding the
// user's PID as ten ASCII columns and a newline. Exclusive use and flock keep
// our own programs apart, but root passes exclusive use and other programs
// may lock nothing else; the lock file is what they all look at.
//
// A lock file whose PID no longer lives is stale and removed. One that
// cannot be read, or holds no PID, is taken as held and named, so that a
// technician can look at it rather than have it overridden. Where no lock
// file can be made (no such folder, no right to write there) the device is
// used without one, as long as nobody else's stands.
#ifndef SERIAL_UUCP_LOCK_H_
#define SERIAL_UUCP_LOCK_H_

#include <string>
#include <string_view>

#include "serial/serial_os.h"
#include "platform/status.h"

// "LCK..ttyUSB0" for the device node "ttyUSB0"; a node in a folder of /dev
// ("pts/3") has its slashes as underscores ("LCK..pts_3").
std::string UucpLockName(std::string_view node);
// "      4242\n".
std::string UucpLockText(int pid);
// The PID a lock file holds: digits with blanks around them; 0 when it
// holds anything else.
int UucpLockPid(std::string_view text);

// A lock file this program made and removes again; empty path: none.
struct UucpLock {
  std::string path;
};

// Takes the lock of the device node (DeviceIdentity::node) through os. Ok
// when the device may be used: the lock is ours (lock.path names it), or
// none could be made and none stands. kBusy when another process holds it,
// the reason saying whom ("in use by minicom (PID 4242)", "locked by
// /run/lock/LCK..ttyUSB0"). A lock file made here is removed by the exit
// guard if a signal ends the program.
Status TakeUucpLock(SerialOs& os, const std::string& node, UucpLock& lock);

// Removes the lock file, if it still holds this process's PID.
void ReleaseUucpLock(SerialOs& os, UucpLock& lock);

#endif  // SERIAL_UUCP_LOCK_H_
