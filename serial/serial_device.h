// A real serial device of the host behind a COM port's register model:
// termios and the modem-line ioctls stand in for the 8250. Every call to the
// operating system goes through a SerialOs (serial/serial_os.h), so the
// same code drives the host's device and a model of a USB adapter.
//
// - The device is opened when the port is first touched (O_NOCTTY and
//   O_NONBLOCK) and kept for the run, for this program alone: its UUCP lock
//   file first (serial/uucp_lock.h), then flock, then TIOCEXCL. A device
//   that someone else holds by any of them is refused, root too (exclusive
//   use set by another is looked for, since it does not stop root), naming
//   the holder where the system tells it ("in use by minicom (PID 4242)").
//   DTR and RTS are lowered at once, since opening a tty raises them. Low
//   latency is asked for; the device's own setting comes back, TIOCEXCL is
//   cleared and the lock file removed when it is closed.
// - The driver behind the tty (sysfs) tells which kind of adapter it is
//   (serial/serial_adapter.h). One that never reports the busy line is
//   named on the notice line ("no collision detection"), and so is one whose
//   low latency could not be set, with how to lower its latency timer.
// - Closing the divisor latch sets the line: the divisor and LCR become the
//   line speed and framing, raw, with HUPCL so that even a killed program
//   drops the busy line; DTR and RTS are lowered again after it. Putting the
//   old settings back restores the device's own termios and drops DTR.
// - MCR's DTR bit drives DTR; RTS stays off. MSR's ring-indicator bit comes
//   from TIOCMGET. LSR's data-ready bit means a byte is waiting. Where the
//   adapter answers TIOCMGET from a copy, WaitForLineReport waits (by the RI
//   counter, a few milliseconds at most) until our own release of DTR has
//   been reported, so that the look after it sees the bus and not the copy.
// - A native 16550 port's receive trigger (sysfs rx_trig_bytes) is set to 1
//   while the device is held and put back when it is closed; one that cannot
//   be set is named with the command that sets it.
// - A burst of bytes (a whole frame) goes to the tty in one write.
// - A device without modem lines (a pseudo-terminal) still carries bytes; the
//   busy line then always reads free, and the notice line says so once.
// - A device that cannot be opened or is held is the line's refusal
//   (SerialBackend::Refusal: "COM1 = /dev/ttyUSB0: permission denied"), for
//   the bus to tell instead of sending frames, and the port behaves as one
//   with nothing attached. A device that hangs up or fails with EIO is
//   closed and named ("COM1 = /dev/ttyUSB0: device went away"). Either way
//   the next time the line is set up after being put back, opening is tried
//   afresh, so a replugged adapter works again without a restart.
// - Waits sleep in poll on the device until their deadline, so a byte is
//   taken as it comes without spinning.
#ifndef SERIAL_SERIAL_DEVICE_H_
#define SERIAL_SERIAL_DEVICE_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "serial/serial_backend.h"
#include "serial/serial_os.h"

// How long the look after our own release of DTR may wait for a caching
// adapter to report it.
constexpr uint64_t kLineReportLimitUs = 4000;
// How often the RI counter is looked at meanwhile.
constexpr uint64_t kLineReportPollUs = 100;

// name is the port's name ("COM1"), path the device as HOST.INI gives it.
// The OS calls go through os; the clock is the one bus time follows. Where
// what stands behind the device can itself be held (a model adapter's
// virtual repeater), far_refusal is its refusal, told when the device's own
// is empty.
std::unique_ptr<SerialBackend> MakeDeviceBackend(const std::string& name, const std::string& path,
                                                 std::vector<std::string>& notices, Clock& clock,
                                                 std::unique_ptr<SerialOs> os,
                                                 const std::string* far_refusal = nullptr);

#endif  // SERIAL_SERIAL_DEVICE_H_
