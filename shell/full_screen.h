// The start and the end both full-screen programs share around their own
// record: the real clock, the curses terminal, the exit guard, the virtual
// repeater plugged in and HOST.INI read; at the end the last screen shown,
// the serial ports closed (the virtual repeater's last write-back, while its
// failure can still be told of) and the terminal put back before any
// warning is printed.
#ifndef SHELL_FULL_SCREEN_H_
#define SHELL_FULL_SCREEN_H_

#include <optional>
#include <string_view>

#include "console/curses_terminal.h"
#include "platform/clock.h"
#include "shell/platform.h"

// What a full-screen run holds; static in main, made after the start check,
// so that it outlives the program's own record. The clock comes first, so
// that it outlives every port.
struct FullScreenRun {
  std::string_view program;  // "rptprog"
  RealClock clock;
  Platform platform;
  std::optional<CursesTerminal> terminal;
};

// What plugs the virtual line in: the main hands it over, since only the
// mains know the virtual repeater.
using PlugInVirtualLine = void (*)(BusHost&);

// Sets the locale, takes over the terminal and readies run.platform, with
// the virtual line plugged in before HOST.INI is read.
void StartFullScreen(FullScreenRun& run, std::string_view program, PlugInVirtualLine plug);
// The exit status: 0, or 1 after the warnings that could not be shown.
int EndFullScreen(FullScreenRun& run);

#endif  // SHELL_FULL_SCREEN_H_
