// What a serial device's failures mean to the technician: the words after
// "COM1 = /dev/ttyUSB0: " for an errno of opening or using it, and which
// errnos say that the device itself has gone (unplugged or hung up) rather
// than that one call failed.
#ifndef PLATFORM_SERIAL_DEVICE_ERRORS_H_
#define PLATFORM_SERIAL_DEVICE_ERRORS_H_

#include <string>

#include "platform/status.h"

// "permission denied", "no such device", "in use by another program", "not
// a serial device", else the host's text in lower case.
std::string DeviceErrorText(int error);
// The same as a failure: the errno's kind, that text as the reason.
Status DeviceOpenError(int error);

// EIO of a hung-up tty, ENODEV or ENXIO of an unplugged USB adapter.
bool DeviceGone(int error);

#endif  // PLATFORM_SERIAL_DEVICE_ERRORS_H_
