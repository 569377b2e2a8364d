#include "ctl/remote_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "ctl/ctl_bus.h"
#include "ctl/ctl_serve.h"
#include "ctl/shell_words.h"
#include "platform/visible_text.h"

#ifndef RPT_VERSION
#define RPT_VERSION "unknown"
#endif

namespace {

constexpr const char* kHostIniName = "HOST.INI";
// How often the loop looks at Ctrl+C while nothing arrives.
constexpr int kPollMs = 100;
// The remote shell's own error output: the last of it is kept to tell why
// the far side never answered.
constexpr size_t kKeptShellError = 4096;
// The shell's status for a command it did not find, and for one it could
// not run; ssh's for a connection it could not make.
constexpr int kShellNotFound = 127;
constexpr int kShellNotExecutable = 126;
constexpr int kSshFailed = 255;

// A connection that ends is heard as its end, not as a signal that would
// end this run before it could say so: SIGPIPE is ignored meanwhile.
struct BrokenPipesHeard {
  BrokenPipesHeard() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &kept);
  }
  ~BrokenPipesHeard() { sigaction(SIGPIPE, &kept, nullptr); }
  BrokenPipesHeard(const BrokenPipesHeard&) = delete;
  BrokenPipesHeard& operator=(const BrokenPipesHeard&) = delete;
  struct sigaction kept {};
};

struct FarProcess {
  pid_t pid = -1;
  int to = -1;         // its standard input
  int from = -1;       // its standard output
  int err = -1;        // its standard error
  int exec_errno = 0;  // the remote shell command could not be started
  int status = -1;     // its exit status once reaped, 128 + the signal that ended it
};

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Starts the remote shell command with its three streams on pipes. It
// ignores Ctrl+C, which is this run's to pass on as a frame: ssh keeps a
// SIGINT ignored when it starts.
bool StartFar(const std::vector<std::string>& argv, FarProcess& p) {
  int in[2], out[2], err[2], status[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 ||
      ::pipe2(status, O_CLOEXEC) != 0) {
    p.exec_errno = errno;
    return false;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  p.pid = ::fork();
  if (p.pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGPIPE, SIG_DFL);
    ::execvp(args[0], args.data());
    const int e = errno;
    if (::write(status[1], &e, sizeof e) < 0) {
      // The parent sees an end without a word.
    }
    ::_exit(kShellNotFound);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::close(status[1]);
  if (p.pid < 0) {
    p.exec_errno = errno;
    for (int fd : {in[1], out[0], err[0], status[0]}) ::close(fd);
    return false;
  }
  int e = 0;
  if (::read(status[0], &e, sizeof e) == static_cast<ssize_t>(sizeof e)) p.exec_errno = e;
  ::close(status[0]);
  p.to = in[1];
  p.from = out[0];
  p.err = err[0];
  for (int fd : {p.to, p.from, p.err}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return p.exec_errno == 0;
}

void Reap(FarProcess& p, bool wait) {
  if (p.pid < 0 || p.status >= 0) return;
  int st = 0;
  const pid_t r = ::waitpid(p.pid, &st, wait ? 0 : WNOHANG);
  if (r != p.pid) return;
  p.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

std::string SetupPayload(const Ctl& ctl, const RemotePlace& place) {
  uint8_t flags = 0;
  if (ctl.io.input_is_terminal) flags |= kSetupInputTerminal;
  if (ctl.io.error_is_terminal) flags |= kSetupErrorTerminal;
  if (ctl.io.output_closed) flags |= kSetupOutputClosed;
  std::string payload;
  PutByte(payload, flags);
  PutText(payload, RPT_VERSION);
  PutText(payload, place.host);
  return payload;
}

// The remote shell command's words: --rsh, RPTCTL_RSH, or ssh.
bool RemoteShellWords(Ctl& ctl, std::vector<std::string>& words) {
  const char* env = std::getenv("RPTCTL_RSH");
  std::string text = !ctl.opt.rsh.empty()             ? ctl.opt.rsh
                     : env != nullptr && *env != '\0' ? std::string(env)
                                                      : std::string(kDefaultRemoteShell);
  const char* from = !ctl.opt.rsh.empty() ? "--rsh" : env != nullptr && *env ? "RPTCTL_RSH" : "";
  std::string why;
  if (!SplitCommandWords(text, words, why) || words.empty()) {
    CtlFail(ctl, kExitUsage,
            std::string(from) + " " + text + ": " + (why.empty() ? "no command in it" : why));
    return false;
  }
  return true;
}

// Hands the next part of what waits to the far side, as much as it takes.
void WriteToFar(NearRun& n, FarProcess& p) {
  while (!n.to_far.empty() && p.to >= 0) {
    const ssize_t w = ::write(p.to, n.to_far.data(), n.to_far.size());
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) return;
    if (w <= 0) {
      // Gone: what it has not read it never will.
      CloseFd(p.to);
      n.to_far.clear();
      return;
    }
    n.to_far.erase(0, static_cast<size_t>(w));
  }
}

// What is typed here for a question of the far side.
void ReadInput(NearRun& n) {
  std::string bytes(n.input_most, '\0');
  const ssize_t r = ::read(::fileno(n.ctl.io.in), bytes.data(), bytes.size());
  if (r < 0 && (errno == EINTR || errno == EAGAIN)) return;
  bytes.resize(r > 0 ? static_cast<size_t>(r) : 0);
  if (r <= 0) n.input_ended = true;
  n.input_wanted = false;
  SendToFar(n, FrameKind::kInput, bytes);
}

// The remote shell's own error output (ssh's words, a shell's "not found"),
// shown as it comes, the last of it kept.
void RelayShellError(NearRun& n, FarProcess& p, std::string& kept) {
  std::array<char, 4096> buf;
  const ssize_t r = ::read(p.err, buf.data(), buf.size());
  if (r < 0 && errno == EINTR) return;
  if (r < 0 && errno == EAGAIN) {
    // Nothing now; once the shell has ended, nothing more.
    if (p.status >= 0) CloseFd(p.err);
    return;
  }
  if (r <= 0) {
    CloseFd(p.err);
    return;
  }
  const std::string_view bytes(buf.data(), static_cast<size_t>(r));
  std::fputs(VisibleLines(bytes).c_str(), n.ctl.io.err);
  std::fflush(n.ctl.io.err);
  kept += bytes;
  if (kept.size() > kKeptShellError) kept.erase(0, kept.size() - kKeptShellError);
}

// Reads what the far side sent and takes each whole frame. False when the
// connection makes no sense (it is then closed).
bool ReadFromFar(NearRun& n, FarProcess& p) {
  std::array<char, 65536> buf;
  const ssize_t r = ::read(p.from, buf.data(), buf.size());
  if (r < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (r <= 0) {
    CloseFd(p.from);
    return true;
  }
  FeedFrameReader(n.from_far, std::string_view(buf.data(), static_cast<size_t>(r)));
  for (;;) {
    const bool greeted = n.from_far.magic_seen;
    Frame f;
    const FrameTake t = TakeFrame(n.from_far, f, true);
    if (!greeted && n.from_far.magic_seen && !n.from_far.before_magic.empty())
      CtlWarn(n.ctl, n.place.host + " printed this before rptctl started there: " +
                         VisibleText(n.from_far.before_magic));
    if (t == FrameTake::kNone) return true;
    if (t == FrameTake::kBad || !TakeFarFrame(n, f)) {
      CloseFd(p.from);
      CloseFd(p.to);
      return false;
    }
    if (f.kind == FrameKind::kHello && (n.far_version != RPT_VERSION)) {
      n.refused = true;
      CtlFail(n.ctl, kExitLine,
              n.place.host + " has rptctl " + VisibleText(n.far_version) + " and this computer " +
                  RPT_VERSION + "; a remote run needs the same version on both: install " +
                  kRptctlPackage + " " + RPT_VERSION + " on " + n.place.host +
                  " (or its version here)");
      CloseFd(p.to);
    }
  }
}

// Why a far side that never answered did not: the status is 4.
int NeverAnswered(NearRun& n, const FarProcess& p, const std::string& shell_error,
                  const std::string& shell) {
  const std::string& host = n.place.host;
  if (p.exec_errno != 0)
    return CtlFail(n.ctl, kExitLine,
                   "cannot start the remote shell command " + shell + ": " +
                       std::strerror(p.exec_errno) +
                       " (--rsh or RPTCTL_RSH names another; ssh is in the package "
                       "openssh-client)");
  const std::string program =
      n.ctl.opt.remote_rptctl.empty() ? kDefaultRemoteRptctl : n.ctl.opt.remote_rptctl;
  const std::string install =
      std::string("install the package ") + kRptctlPackage + " " + RPT_VERSION + " on " + host;
  if (p.status == kShellNotFound || p.status == kShellNotExecutable)
    return CtlFail(n.ctl, kExitLine,
                   host + " has no " + program + " to run (" +
                       (p.status == kShellNotFound ? "not found" : "not executable") +
                       " there): " + install + ", or name its rptctl with --remote-rptctl PATH");
  if (p.status == kSshFailed && n.from_far.before_magic.empty())
    return CtlFail(n.ctl, kExitLine,
                   "could not reach " + host + " through " + shell +
                       (shell_error.empty() ? std::string() : " (its words above)") +
                       "; nothing was sent to the repeater");
  std::string what = "rptctl on " + host + " did not answer as rptctl " + RPT_VERSION +
                     " does (exit status " + std::to_string(p.status) + "): " + install;
  if (!n.from_far.before_magic.empty())
    what += "\n  it printed: " + VisibleText(n.from_far.before_magic.substr(0, 200));
  return CtlFail(n.ctl, kExitLine, what);
}

// The connection ended before the far side said how its run ended.
int Dropped(NearRun& n) {
  std::string text = "the connection to " + n.place.host +
                     " ended before the run there did; rptctl there stops after the block it "
                     "is moving, as after Ctrl+C";
  CtlFail(n.ctl, kExitBus, text);
  for (const BeforeCopy& copy : n.before_copies) {
    std::string where = "  what the repeater on " + copy.device + " held before is in " +
                        FarPlace(n.place, copy.far_path);
    if (!copy.near_path.empty()) where += ", and here in " + copy.near_path;
    CtlSay(n.ctl, where + "\n  to put it back:");
    CtlSayCommand(n.ctl, "    ", NearRestoreCommand(n, copy));
  }
  return kExitBus;
}

}  // namespace

int RunRemote(Ctl& ctl, int argc, const char* const* argv) {
  NearRun n(ctl);
  std::string why;
  if (!ParseRemotePlace(ctl.opt.remote, n.place, why))
    return CtlFail(ctl, kExitUsage, "--remote " + ctl.opt.remote + ": " + why);
  std::vector<std::string> command;
  if (!RemoteShellWords(ctl, command)) return kExitUsage;
  const std::string shell = command.front();
  n.words = FarWords(argc, argv);
  command.push_back(RemoteLogin(n.place));
  command.push_back(
      FarCommand(ctl.opt.remote_rptctl.empty() ? kDefaultRemoteRptctl : ctl.opt.remote_rptctl,
                 n.place, n.words));
  // This folder's HOST.INI: its drives name the files, its HISTORY keeps
  // the records that come back.
  LoadHostConfig(ctl.host, kHostIniName, ctl.platform.serial.virtual_keys);
  for (const std::string& notice : ctl.host.notices) CtlWarn(ctl, notice);
  n.from_far.valid_kind = FarFrameKind;
  n.output_is_terminal = ::isatty(::fileno(ctl.io.out)) == 1;

  BrokenPipesHeard heard;
  FarProcess p;
  std::string shell_error;
  if (!StartFar(command, p)) {
    CloseFd(p.to);
    CloseFd(p.from);
    CloseFd(p.err);
    Reap(p, true);
    return NeverAnswered(n, p, shell_error, shell);
  }
  SendToFar(n, FrameKind::kSetup, SetupPayload(ctl, n.place));
  bool sensible = true;
  while (p.from >= 0 || (p.err >= 0 && p.status < 0)) {
    // Before the far rptctl has answered there is nothing to stop there:
    // this run gives up, and the remote shell hears its input end.
    if (Interrupted(ctl) && !n.hello && p.to >= 0) {
      CloseFd(p.to);
      n.to_far.clear();
      n.interrupt_sent = true;
    }
    if (Interrupted(ctl) && !n.interrupt_sent && p.to >= 0) {
      SendToFar(n, FrameKind::kInterrupt, {});
      n.interrupt_sent = true;
      // A question waiting for an answer gets none.
      if (n.input_wanted) {
        n.input_wanted = false;
        SendToFar(n, FrameKind::kInput, {});
      }
    }
    std::array<pollfd, 4> fds{};
    size_t count = 0;
    auto watch = [&](int fd, short events) {
      fds[count++] = {fd, events, 0};
      return count - 1;
    };
    const size_t from = p.from >= 0 ? watch(p.from, POLLIN) : fds.size();
    const size_t err = p.err >= 0 ? watch(p.err, POLLIN) : fds.size();
    const size_t to = p.to >= 0 && !n.to_far.empty() ? watch(p.to, POLLOUT) : fds.size();
    const size_t in = n.input_wanted ? watch(::fileno(ctl.io.in), POLLIN) : fds.size();
    if (::poll(fds.data(), count, kPollMs) < 0 && errno != EINTR) break;
    auto ready = [&](size_t i) { return i < count && fds[i].revents != 0; };
    if (ready(err)) RelayShellError(n, p, shell_error);
    if (ready(from)) sensible = ReadFromFar(n, p) && sensible;
    if (ready(to)) WriteToFar(n, p);
    // Once the far side has ended, what it was sent is all it gets.
    if (n.exit_status && n.to_far.empty()) CloseFd(p.to);
    if (ready(in)) ReadInput(n);
    if (p.from < 0) Reap(p, false);
  }
  // What the remote shell said last, should it have ended first.
  while (p.err >= 0) RelayShellError(n, p, shell_error);
  CloseFd(p.to);
  CloseFd(p.from);
  Reap(p, true);
  if (n.refused) return kExitLine;
  if (n.exit_status) return *n.exit_status;
  if (!n.hello && n.interrupt_sent)
    return CtlFail(ctl, kExitInterrupted,
                   "interrupted before rptctl on " + n.place.host +
                       " answered; nothing was sent to the repeater");
  if (!n.hello) return NeverAnswered(n, p, shell_error, shell);
  if (!sensible)
    CtlWarn(ctl, n.place.host +
                     " sent what this rptctl does not understand; the connection was "
                     "closed");
  return Dropped(n);
}
