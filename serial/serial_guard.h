// The serial devices the exit guard (platform/exit_guard.h) puts back on
// every way out of a program: their saved settings back, DTR and RTS
// dropped, so the repeater's busy line is released even when the program is
// killed.
#ifndef SERIAL_SERIAL_GUARD_H_
#define SERIAL_SERIAL_GUARD_H_

#include <termios.h>

class SerialOs;

// Serial devices to restore on the way out (at most a few at once). Register
// a device before raising its lines; remove it before closing it. The device
// is restored through os (null: the host's own calls), which must stay valid
// while the device is registered; each of its calls used here must be safe
// in a signal handler.
void ExitGuardAddSerialDevice(int fd, const termios& saved, SerialOs* os = nullptr);
void ExitGuardRemoveSerialDevice(int fd);

// What every way out does to the registered serial devices: their saved
// settings back, DTR and RTS dropped, exclusive use cleared. For tests.
void ExitGuardRestoreSerialDevices();
// True while the guard restores the devices: a SerialOs called now may be
// inside a signal handler and must do no more than its plain calls.
bool ExitGuardRestoring();

#endif  // SERIAL_SERIAL_GUARD_H_
