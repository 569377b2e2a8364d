// The terminal as the exit guard (platform/exit_guard.h) puts it back on
// every way out: its settings as they were before the program changed them,
// the alternate screen left with its cursor shown and attributes and keypad
// reset.
#ifndef CONSOLE_TERMINAL_GUARD_H_
#define CONSOLE_TERMINAL_GUARD_H_

// Hands the terminal to the exit guard; the curses terminal calls it as it
// sets the terminal up, before InstallExitGuard saves what it will put back.
void ExitGuardTakeTerminal();

// The terminal has been put back by its own library; the guard no longer
// touches it.
void ExitGuardReleaseTerminal();
// Puts the terminal back now, as the normal end does, for a program that ends
// from where it stands and still has a word for stderr.
void ExitGuardEndTerminalNow();

#endif  // CONSOLE_TERMINAL_GUARD_H_
