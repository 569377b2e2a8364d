// Puts the host back as it was on every way out of a program: normal end,
// SIGINT, SIGTERM, SIGHUP and the crash signals. The terminal's settings are
// restored and every serial device registered here gets its saved settings
// back with DTR and RTS dropped, so the repeater's busy line is released even
// when the program is killed.
#ifndef PLATFORM_EXIT_GUARD_H_
#define PLATFORM_EXIT_GUARD_H_

#include <termios.h>

// Installs the signal handlers; call once the terminal has been set up.
void InstallExitGuard();

// Serial devices to restore on the way out (at most a few at once).
void ExitGuardAddSerialDevice(int fd, const termios& saved);
void ExitGuardRemoveSerialDevice(int fd);

#endif  // PLATFORM_EXIT_GUARD_H_
