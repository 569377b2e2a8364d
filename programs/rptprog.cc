// rptprog, the codeplug programmer. Reads no command line and no environment
// of its own: everything it needs is in the files of the current directory.
#include <clocale>

#include "platform/clock.h"
#include "platform/curses_terminal.h"
#include "platform/exit_guard.h"
#include "platform/host_config.h"
#include "platform/platform.h"
#include "prog/programmer.h"
#include "repeater/virtual_backend.h"

int main() {
  std::setlocale(LC_ALL, "");
  RealClock clock;
  CursesTerminal terminal;
  InstallExitGuard();
  static Platform platform;
  platform.clock = &clock;
  platform.realtime.wanted = true;
  platform.serial.program = "rptprog";
  platform.terminal = &terminal;
  UseVirtualRepeater(platform);
  LoadHostConfig(platform.host, "HOST.INI");
  static Programmer programmer(platform);
  RunProgrammer(programmer);
  Present(platform);
  return 0;
}
