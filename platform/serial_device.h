// A real serial device of the host behind a COM port's register model:
// termios and the modem-line ioctls stand in for the 8250.
//
// - The device is opened when the port is first touched (O_NOCTTY and
//   O_NONBLOCK), locked for this program alone (flock, then TIOCEXCL; a second
//   user is refused) and kept for the run. DTR and RTS are lowered at once,
//   since opening a tty raises them.
// - Closing the divisor latch sets the line: the divisor and LCR become the
//   line speed and framing, raw, with HUPCL so that even a killed program
//   drops the busy line; DTR and RTS are lowered again after it. Putting the
//   old settings back restores the device's own termios and drops DTR.
// - MCR's DTR bit drives DTR; RTS stays off. MSR's ring-indicator bit comes
//   from TIOCMGET. LSR's data-ready bit means a byte is waiting.
// - A device without modem lines (a pseudo-terminal) still carries bytes; the
//   busy line then always reads free, and the notice line says so once.
// - A device that cannot be opened is named with the reason on the notice
//   line ("COM1 = /dev/ttyUSB0: permission denied") and the port behaves as
//   one with nothing attached; the next time the line is set up after being
//   put back, opening is tried again.
// - Waits sleep in ppoll on the device until their deadline, so a byte is
//   taken as it comes without spinning.
#ifndef PLATFORM_SERIAL_DEVICE_H_
#define PLATFORM_SERIAL_DEVICE_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/serial_backend.h"

// name is the port's name ("COM1"), path the device.
std::unique_ptr<SerialBackend> MakeDeviceBackend(const std::string& name, const std::string& path,
                                                 std::vector<std::string>& notices);

// The text after "COM1 = path: " for an errno from opening a device.
std::string DeviceErrorText(int error);

// Where the latency timer of a USB serial adapter's tty lives in sysfs, for
// a tty name such as "ttyUSB0".
std::string UsbLatencyTimerPath(const std::string& tty_name);

#endif  // PLATFORM_SERIAL_DEVICE_H_
