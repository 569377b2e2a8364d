// rptalign, the service alignment program. Reads no command line and no
// environment of its own: everything it needs is in the files of the current
// directory.
#include <clocale>

#include "align/aligner.h"
#include "platform/clock.h"
#include "platform/curses_terminal.h"
#include "platform/exit_guard.h"
#include "platform/host_config.h"
#include "platform/platform.h"
#include "repeater/virtual_backend.h"

int main() {
  std::setlocale(LC_ALL, "");
  RealClock clock;
  CursesTerminal terminal;
  InstallExitGuard();
  static Platform platform;
  platform.clock = &clock;
  platform.realtime.wanted = true;
  platform.serial.program = "rptalign";
  platform.terminal = &terminal;
  UseVirtualRepeater(platform);
  LoadHostConfig(platform.host, "HOST.INI");
  static Aligner aligner(platform);
  RunAligner(aligner);
  Present(platform);
  return 0;
}
