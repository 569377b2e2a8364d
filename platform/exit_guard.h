// Puts the host back as it was on every way out of a program: normal end,
// SIGINT, SIGTERM, SIGHUP and the crash signals. The terminal's settings are
// restored and every serial device registered here gets its saved settings
// back with DTR and RTS dropped, so the repeater's busy line is released even
// when the program is killed.
#ifndef PLATFORM_EXIT_GUARD_H_
#define PLATFORM_EXIT_GUARD_H_

#include <signal.h>
#include <termios.h>

#include <atomic>
#include <cstddef>

class SerialOs;

// Installs the signal handlers; call once the terminal has been set up.
// Handlers go in after the terminal library's own, which would end the
// program without our clean-up. A signal that was ignored when the program
// started (nohup) stays ignored. On a signal the terminal's settings as they
// were before the program changed them come back, the terminal leaves the
// alternate screen with its cursor shown and attributes and keypad reset, the
// serial devices are restored, and the signal ends the process by its default
// action. Without a terminal set up, only the serial devices are guarded.
void InstallExitGuard();

// From now on Ctrl+C (SIGINT) ends nothing by itself: it is only noted, and
// the terminal hands it to the program as the key Ctrl+C (character 3), which
// asks the technician. Noted inside a bus request, it waits until the request
// is over like any key. The other ways out still end at once. A SIGINT that
// was ignored at the start stays ignored. Call it before the terminal is set
// up, so that no Ctrl+C ever finds the terminal library's own handler, which
// would end the program; InstallExitGuard then leaves SIGINT alone.
void ExitGuardAskOnInterrupt();
// True once for every Ctrl+C noted since the last call.
bool TakeInterruptRequest();

// The terminal has been put back by its own library; the guard no longer
// touches it.
void ExitGuardReleaseTerminal();
// Puts the terminal back now, as the normal end does, for a program that ends
// from where it stands and still has a word for stderr.
void ExitGuardEndTerminalNow();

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

// Output kept in memory that must reach its file on every way out (the bus
// trace): when a signal ends the program the guard writes data[0, *length)
// to fd. The owner changes *length only by whole lines, and writes and
// empties the buffer itself with ExitGuardSignals() blocked. Remove the file
// before closing it or letting the buffer go.
void ExitGuardAddPendingOutput(int fd, const char* data, const std::atomic<size_t>* length);
void ExitGuardRemovePendingOutput(int fd);

// A temporary file that a safe write is filling, or the UUCP lock file of an
// open device: a signal that ends the program removes it, so that no
// half-written file, and no lock of a program gone, is left behind. Add it
// and remove it with ExitGuardSignals() blocked, right after it was made and
// right after it was renamed or erased. At most a few at once; a path longer
// than PATH_MAX is not guarded.
void ExitGuardAddTemporaryFile(const char* path);
void ExitGuardRemoveTemporaryFile(const char* path);

// The signals whose handler restores the host and writes pending output.
sigset_t ExitGuardSignals();

// Holds those signals back for its lifetime, so that a guarded file or
// buffer is never seen by the handler halfway through a change.
struct ExitGuardHold {
  ExitGuardHold() {
    sigset_t held = ExitGuardSignals();
    sigprocmask(SIG_BLOCK, &held, &old);
  }
  ~ExitGuardHold() { sigprocmask(SIG_SETMASK, &old, nullptr); }
  ExitGuardHold(const ExitGuardHold&) = delete;
  ExitGuardHold& operator=(const ExitGuardHold&) = delete;
  sigset_t old;
};

// The terminal has hung up (or its input has ended): ends the program as
// SIGHUP does, restoring everything, even when SIGHUP is ignored (nohup),
// for no one is left to type a key and the serial devices must be let go.
[[noreturn]] void ExitGuardEndOnHangUp();

#endif  // PLATFORM_EXIT_GUARD_H_
