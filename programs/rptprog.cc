// rptprog, the codeplug programmer. Reads no command line beyond --help and
// --version, and no environment of its own: everything it needs is in the
// files of the current directory.
#include <string_view>

#include "prog/programmer.h"
#include "repeater/virtual_backend.h"
#include "shell/full_screen.h"
#include "shell/program_start.h"

namespace {

constexpr std::string_view kAbout =
    "rptprog, the codeplug programmer of the Portable Repeater Model K4410/11RT,\n"
    "reads the repeater's codeplug over the serial bus, edits it on four pages,\n"
    "programs it back and keeps codeplugs in archive files. It runs full screen\n"
    "in a terminal of 80 x 24 or more and takes everything else from the files\n"
    "of the folder it is started in: INSTALL.DTA and HOST.INI, which rptinst\n"
    "lays out. F1 is help on every page, F10 leaves a page.\n";

}  // namespace

int main(int argc, char** argv) {
  if (int code = CheckProgramStart({"rptprog", kAbout}, argc, argv); code >= 0) return code;
  static FullScreenRun run;
  StartFullScreen(run, "rptprog", UseVirtualRepeater);
  static Programmer programmer(run.platform);
  RunProgrammer(programmer);
  return EndFullScreen(run);
}
