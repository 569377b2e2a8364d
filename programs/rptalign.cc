// rptalign, the service alignment program. Reads no command line and no
// environment of its own: everything it needs is in the files of the current
// directory.
#include <clocale>
#include <string>
#include <vector>

#include "align/aligner.h"
#include "platform/clock.h"
#include "platform/curses_terminal.h"
#include "platform/exit_guard.h"
#include "platform/host_config.h"
#include "platform/platform.h"
#include "platform/serial_port.h"
#include "platform/terminal_required.h"
#include "repeater/virtual_backend.h"

int main() {
  if (!StandardInputIsTerminal("rptalign")) return 1;
  std::setlocale(LC_ALL, "");
  // Static as the platform is, and made first, so it outlives every port.
  static RealClock clock;
  ExitGuardAskOnInterrupt();  // Ctrl+C asks before anything is lost
  static Platform platform;
  std::vector<std::string> lost;
  {
    CursesTerminal terminal;
    InstallExitGuard();
    platform.clock = &clock;
    platform.realtime.wanted = true;
    platform.serial.program = "rptalign";
    platform.terminal = &terminal;
    UseVirtualRepeater(platform);
    LoadHostConfig(platform.host, "HOST.INI");
    static Aligner aligner(platform);
    RunAligner(aligner);
    Present(platform);
    // The virtual repeater's last write-back, while its failure can still
    // be told of; the terminal is put back before it is.
    CloseSerialPorts(platform);
    lost = TakeSerialWarnings(platform);
    platform.terminal = nullptr;
  }
  return ReportWarningsAtExit("rptalign", lost);
}
