// rptctl, the repeater from a shell: read, program, verify, convert and
// compare codeplugs, decode bus traces, and check the line.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "ctl/ctl_run.h"
#include "platform/clock.h"
#include "platform/exit_guard.h"
#include "repeater/virtual_backend.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;
struct sigaction guard_action {};

// The first Ctrl+C asks the run to stop where it safely can; a second one
// ends it at once, through the exit guard, which releases the line.
void OnInterrupt(int sig) {
  if (interrupted != 0) {
    sigaction(SIGINT, &guard_action, nullptr);
    raise(sig);
    return;
  }
  interrupted = 1;
}

// A standard stream that was closed gets /dev/null in its place, so that no
// file or device opened later takes its number and receives what was meant
// for it. True when the standard output was one of them.
bool FillClosedStandardStreams() {
  bool output_closed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) output_closed = true;
    int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
  }
  return output_closed;
}

}  // namespace

int main(int argc, char** argv) {
  const bool output_closed = FillClosedStandardStreams();
  // Static as ctl is, and made first, so the clock outlives the ports that
  // wait on it while they are put back.
  static RealClock clock;
  InstallExitGuard();
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no restart: a question waiting for its answer hears it
  sigaction(SIGINT, &sa, &guard_action);

  static Ctl ctl;
  UseVirtualRepeater(ctl.platform);
  ctl.platform.realtime.wanted = true;
  ctl.platform.serial.program = "rptctl";
  ctl.io.input_is_terminal = ::isatty(STDIN_FILENO) == 1;
  ctl.io.error_is_terminal = ::isatty(STDERR_FILENO) == 1;
  ctl.io.output_closed = output_closed;
  ctl.io.clock = &clock;
  ctl.io.interrupted = &interrupted;
  // The ports are put back before main returns, while a failure to do so
  // can still be told of and counted: a memory write-back that failed is
  // lost work.
  return FinishCtl(ctl, RunCtl(ctl, argc, argv));
}
