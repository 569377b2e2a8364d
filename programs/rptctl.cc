// rptctl, the repeater from a shell: read, program, verify, convert and
// compare codeplugs, decode bus traces, and check the line.
#include <unistd.h>

#include "ctl/ctl.h"

int main(int argc, char** argv) {
  static Ctl ctl;
  ctl.io.input_is_terminal = ::isatty(STDIN_FILENO) == 1;
  ctl.io.error_is_terminal = ::isatty(STDERR_FILENO) == 1;
  return RunCtl(ctl, argc, argv);
}
