// Puts the host back as it was on every way out of a program: normal end,
// SIGINT, SIGTERM, SIGHUP and the crash signals. Pending output reaches its
// file and half-written files go; the layers above hand it what else they
// must put back: the serial devices (serial/serial_guard.h), then the
// terminal (console/terminal_guard.h).
#ifndef PLATFORM_EXIT_GUARD_H_
#define PLATFORM_EXIT_GUARD_H_

#include <signal.h>

#include <atomic>
#include <cstddef>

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

// What a layer above puts back on every way out, in the order of the
// parts: the serial devices first, so the busy line is let go before
// anything that could block, then the terminal. on_install runs when
// InstallExitGuard does, on_signal in the signal handler (so it must be
// async-signal-safe), at_exit at the normal end; any may be null.
enum class ExitGuardPart { kSerialDevices, kTerminal };
struct ExitGuardRestorer {
  void (*on_install)() = nullptr;
  void (*on_signal)() = nullptr;
  void (*at_exit)() = nullptr;
};
// Registers a part's restorer (again: replaces it), before it has anything
// to put back.
void ExitGuardRegister(ExitGuardPart part, const ExitGuardRestorer& restorer);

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
