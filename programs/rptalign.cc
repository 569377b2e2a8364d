// rptalign, the service alignment program. Reads no command line beyond
// --help and --version, and no environment of its own: everything it needs
// is in the files of the current directory.
#include <clocale>
#include <string>
#include <string_view>
#include <vector>

#include "align/aligner.h"
#include "platform/clock.h"
#include "console/curses_terminal.h"
#include "platform/exit_guard.h"
#include "platform/host_config.h"
#include "shell/platform.h"
#include "serial/serial_port.h"
#include "repeater/virtual_backend.h"
#include "shell/program_start.h"

namespace {

constexpr std::string_view kAbout =
    "rptalign, the service alignment program of the Portable Repeater Model\n"
    "K4410/11RT, trims the repeater's three alignment values (low power, coded\n"
    "deviation, decrypted audio level) over the serial bus. It runs full screen\n"
    "in a terminal of 80 x 24 or more and takes everything else from the files\n"
    "of the folder it is started in: INSTALL.DTA and HOST.INI, which rptinst\n"
    "lays out. F1 is help on every page, F10 leaves a page.\n";

}  // namespace

int main(int argc, char** argv) {
  if (int code = CheckProgramStart({"rptalign", kAbout}, argc, argv); code >= 0) return code;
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
