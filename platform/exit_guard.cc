#include "platform/exit_guard.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Everything a signal handler reads is set up beforehand; the handler only
// makes system calls (write, unlink, raise) and the registered restorers.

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

// What the layers above put back, each registered once.
ExitGuardRestorer g_parts[2];

void RestoreOnSignal(ExitGuardPart part) {
  void (*restore)() = g_parts[static_cast<int>(part)].on_signal;
  if (restore != nullptr) restore();
}

void RestoreAtExit(ExitGuardPart part) {
  void (*restore)() = g_parts[static_cast<int>(part)].at_exit;
  if (restore != nullptr) restore();
}

bool g_installed = false;
std::atomic<bool> g_interrupt_requested{false};
bool g_ask_on_interrupt = false;
static_assert(std::atomic<bool>::is_always_lock_free);

// Ways out that end the process: each is caught unless it was ignored.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The crash handler must run when the stack itself has overflowed.
alignas(16) char g_signal_stack[64 * 1024];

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

void OnSignal(int sig) {
  RestoreOnSignal(ExitGuardPart::kSerialDevices);
  RestoreOnSignal(ExitGuardPart::kTerminal);
  WritePendingOutputs();
  RemoveTemporaryFiles();
  // SA_RESETHAND has put the default action back; the signal is blocked
  // while this handler runs, so it ends the process as soon as we return.
  raise(sig);
}

void OnInterrupt(int) { g_interrupt_requested.store(true); }

void OnExit() {
  RestoreAtExit(ExitGuardPart::kSerialDevices);
  RemoveTemporaryFiles();
  RestoreAtExit(ExitGuardPart::kTerminal);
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
  for (const ExitGuardRestorer& part : g_parts) {
    if (part.on_install != nullptr) part.on_install();
  }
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

void ExitGuardRegister(ExitGuardPart part, const ExitGuardRestorer& restorer) {
  g_parts[static_cast<int>(part)] = restorer;
}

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
  RestoreOnSignal(ExitGuardPart::kSerialDevices);
  RestoreOnSignal(ExitGuardPart::kTerminal);
  WritePendingOutputs();
  RemoveTemporaryFiles();
  raise(SIGHUP);
  sigset_t hup;
  sigemptyset(&hup);
  sigaddset(&hup, SIGHUP);
  sigprocmask(SIG_UNBLOCK, &hup, nullptr);
  _exit(128 + SIGHUP);  // not reached: the pending SIGHUP ends the process
}
