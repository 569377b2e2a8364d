// rptalign, the service alignment program. Reads no command line beyond
// --help and --version, and no environment of its own: everything it needs
// is in the files of the current directory.
#include <string_view>

#include "align/aligner.h"
#include "repeater/virtual_backend.h"
#include "shell/full_screen.h"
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
  static FullScreenRun run;
  StartFullScreen(run, "rptalign", UseVirtualRepeater);
  static Aligner aligner(run.platform);
  RunAligner(aligner);
  return EndFullScreen(run);
}
