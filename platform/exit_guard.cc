#include "platform/exit_guard.h"

#include <limits.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <curses.h>

#include "serial/serial_os.h"

namespace {

// Everything a signal handler reads is set up beforehand; the handler only
// makes system calls (tcsetattr, write, ioctl, raise).

constexpr int kMaxSerialDevices = 8;

struct SerialSlot {
  std::atomic<int> fd{-1};  // -1: free; set only after saved and os are complete
  termios saved{};
  SerialOs* os = nullptr;   // null: the host's calls directly
};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

SerialSlot g_serial[kMaxSerialDevices];

constexpr int kMaxPendingOutputs = 4;

struct OutputSlot {
  std::atomic<int> fd{-1};  // -1: free; set only after the rest is
  const char* data = nullptr;
  const std::atomic<size_t>* length = nullptr;
};

OutputSlot g_outputs[kMaxPendingOutputs];

// Safe writes under way and the UUCP lock files of the open devices.
constexpr int kMaxTemporaryFiles = 8;

struct TemporarySlot {
  std::atomic<bool> used{false};  // set only after path is complete
  char path[PATH_MAX] = {};
};

TemporarySlot g_temporaries[kMaxTemporaryFiles];
static_assert(std::atomic<size_t>::is_always_lock_free);

// The terminal: its settings before the program changed them and the
// terminfo strings that end full-screen mode.
std::atomic<bool> g_terminal_held{false};
int g_tty_fd = -1;
termios g_tty_saved{};
std::array<char, 512> g_reset{};
size_t g_reset_len = 0;

bool g_installed = false;
std::atomic<bool> g_restoring{false};
std::atomic<bool> g_interrupt_requested{false};
bool g_ask_on_interrupt = false;
static_assert(std::atomic<bool>::is_always_lock_free);

// Ways out that end the process: each is caught unless it was ignored.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The crash handler must run when the stack itself has overflowed.
alignas(16) char g_signal_stack[64 * 1024];

// Appends a terminfo string without its "$<n>" padding, which only a
// terminal library knows how to turn into a delay.
void AppendCapability(const char* s) {
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  for (size_t i = 0; s[i] != '\0'; ++i) {
    if (s[i] == '$' && s[i + 1] == '<') {
      size_t j = i + 2;
      while (s[j] != '\0' && s[j] != '>') ++j;
      if (s[j] == '>') {
        i = j;
        continue;
      }
    }
    if (g_reset_len == g_reset.size()) return;
    g_reset[g_reset_len++] = s[i];
  }
}

const char* Capability(const char* name) { return tigetstr(name); }

// The settings the terminal had before the terminal library changed them:
// the library keeps them as its "shell mode".
void SaveTerminal() {
  for (int fd : {STDOUT_FILENO, STDIN_FILENO, STDERR_FILENO}) {
    if (isatty(fd)) {
      g_tty_fd = fd;
      break;
    }
  }
  if (g_tty_fd < 0) return;
  reset_shell_mode();
  bool saved = tcgetattr(g_tty_fd, &g_tty_saved) == 0;
  reset_prog_mode();
  if (!saved) return;

  // What endwin sends: cursor to the bottom line, attributes and colours
  // reset, cursor shown, keypad off, alternate screen left.
  const char* cup = Capability("cup");
  if (cup != nullptr && cup != reinterpret_cast<const char*>(-1) && LINES > 0) {
    AppendCapability(tiparm(cup, LINES - 1, 0));
  }
  AppendCapability(Capability("sgr0"));
  AppendCapability(Capability("op"));
  AppendCapability(Capability("cnorm"));
  AppendCapability(Capability("rmkx"));
  AppendCapability(Capability("rmcup"));
  g_terminal_held.store(true);
}

// A device that outlives the program (a pty bridge) must not stay refused
// to everyone else, so exclusive use ends too.
void RestoreSerialDevices() {
  g_restoring.store(true);
  for (SerialSlot& slot : g_serial) {
    int fd = slot.fd.load();
    if (fd < 0) continue;
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (slot.os != nullptr) {
      slot.os->SetAttr(fd, slot.saved);
      slot.os->ClearModemBits(fd, lines);
      slot.os->Exclusive(fd, false);
      continue;
    }
    tcsetattr(fd, TCSANOW, &slot.saved);
    ioctl(fd, TIOCMBIC, &lines);
    ioctl(fd, TIOCNXCL);
  }
  g_restoring.store(false);
}

void WritePendingOutputs() {
  for (OutputSlot& slot : g_outputs) {
    int fd = slot.fd.load();
    if (fd < 0) continue;
    size_t length = slot.length->load();
    size_t done = 0;
    while (done < length) {
      ssize_t n = write(fd, slot.data + done, length - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
  }
}

void RemoveTemporaryFiles() {
  for (TemporarySlot& slot : g_temporaries) {
    if (slot.used.load()) unlink(slot.path);
  }
}

// Async-signal-safe. TCSANOW: a terminal that has hung up never drains.
void RestoreTerminalFromSignal() {
  if (!g_terminal_held.exchange(false)) return;
  // In the background (stopped with Ctrl+Z, then killed) the shell owns the
  // terminal, and the library gave back its settings when the program stopped.
  pid_t foreground = tcgetpgrp(g_tty_fd);
  if (foreground > 0 && foreground != getpgrp()) return;
  tcsetattr(g_tty_fd, TCSANOW, &g_tty_saved);
  size_t done = 0;
  while (done < g_reset_len) {
    ssize_t n = write(g_tty_fd, g_reset.data() + done, g_reset_len - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

void OnSignal(int sig) {
  RestoreSerialDevices();
  RestoreTerminalFromSignal();
  WritePendingOutputs();
  RemoveTemporaryFiles();
  // SA_RESETHAND has put the default action back; the signal is blocked
  // while this handler runs, so it ends the process as soon as we return.
  raise(sig);
}

void OnInterrupt(int) { g_interrupt_requested.store(true); }

void OnExit() {
  RestoreSerialDevices();
  RemoveTemporaryFiles();
  // Only when the program left without taking its terminal down itself.
  if (g_terminal_held.exchange(false)) endwin();
}

void FillHandledSignals(sigset_t& set) {
  sigemptyset(&set);
  for (int sig : kEndSignals) sigaddset(&set, sig);
  for (int sig : kCrashSignals) sigaddset(&set, sig);
}

void InstallHandlers() {
  stack_t st{};
  st.ss_sp = g_signal_stack;
  st.ss_size = sizeof g_signal_stack;
  sigaltstack(&st, nullptr);

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
  // One restore at a time: every guarded signal waits while a handler runs.
  FillHandledSignals(sa.sa_mask);
  // Touching the terminal must never stop the process halfway out, with a
  // serial device still held.
  sigaddset(&sa.sa_mask, SIGTTOU);

  for (int sig : kEndSignals) {
    if (sig == SIGINT && g_ask_on_interrupt) continue;  // asked about, not an end
    struct sigaction old {};
    sigaction(sig, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  for (int sig : kCrashSignals) sigaction(sig, &sa, nullptr);
}

}  // namespace

void InstallExitGuard() {
  if (g_installed) return;
  g_installed = true;
  if (stdscr != nullptr) SaveTerminal();
  std::atexit(OnExit);
  InstallHandlers();
}

void ExitGuardAskOnInterrupt() {
  struct sigaction old {};
  sigaction(SIGINT, nullptr, &old);
  if (old.sa_handler == SIG_IGN) return;
  g_ask_on_interrupt = true;
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  // Not SA_RESTART: a wait for input returns at once to hand the key on.
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
}

bool TakeInterruptRequest() { return g_interrupt_requested.exchange(false); }

void ExitGuardEndTerminalNow() {
  if (g_terminal_held.exchange(false)) endwin();
}

void ExitGuardReleaseTerminal() { g_terminal_held.store(false); }

void ExitGuardAddSerialDevice(int fd, const termios& saved, SerialOs* os) {
  if (fd < 0) return;
  ExitGuardRemoveSerialDevice(fd);
  for (SerialSlot& slot : g_serial) {
    if (slot.fd.load() >= 0) continue;
    slot.saved = saved;
    slot.os = os;
    slot.fd.store(fd);
    return;
  }
  // All slots taken: the device goes unguarded; no program opens so many.
}

void ExitGuardRemoveSerialDevice(int fd) {
  if (fd < 0) return;
  for (SerialSlot& slot : g_serial) {
    int expected = fd;
    slot.fd.compare_exchange_strong(expected, -1);
  }
}

void ExitGuardRestoreSerialDevices() { RestoreSerialDevices(); }

bool ExitGuardRestoring() { return g_restoring.load(); }

void ExitGuardAddPendingOutput(int fd, const char* data, const std::atomic<size_t>* length) {
  if (fd < 0) return;
  ExitGuardRemovePendingOutput(fd);
  for (OutputSlot& slot : g_outputs) {
    if (slot.fd.load() >= 0) continue;
    slot.data = data;
    slot.length = length;
    slot.fd.store(fd);
    return;
  }
}

void ExitGuardRemovePendingOutput(int fd) {
  if (fd < 0) return;
  for (OutputSlot& slot : g_outputs) {
    int expected = fd;
    slot.fd.compare_exchange_strong(expected, -1);
  }
}

void ExitGuardAddTemporaryFile(const char* path) {
  size_t len = std::strlen(path);
  if (len >= PATH_MAX) return;
  for (TemporarySlot& slot : g_temporaries) {
    if (slot.used.load()) continue;
    std::memcpy(slot.path, path, len + 1);
    slot.used.store(true);
    return;
  }
}

void ExitGuardRemoveTemporaryFile(const char* path) {
  for (TemporarySlot& slot : g_temporaries) {
    if (slot.used.load() && std::strcmp(slot.path, path) == 0) slot.used.store(false);
  }
}

sigset_t ExitGuardSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEndSignals) sigaddset(&set, sig);
  return set;
}

void ExitGuardEndOnHangUp() {
  // No handler may run halfway through; SIGHUP then ends the process by its
  // default action, as it would have without nohup.
  sigset_t held = ExitGuardSignals();
  sigprocmask(SIG_BLOCK, &held, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGHUP, &dfl, nullptr);
  RestoreSerialDevices();
  RestoreTerminalFromSignal();
  WritePendingOutputs();
  RemoveTemporaryFiles();
  raise(SIGHUP);
  sigset_t hup;
  sigemptyset(&hup);
  sigaddset(&hup, SIGHUP);
  sigprocmask(SIG_UNBLOCK, &hup, nullptr);
  _exit(128 + SIGHUP);  // not reached: the pending SIGHUP ends the process
}
