#include "console/terminal_guard.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>

#include <curses.h>

#include "platform/exit_guard.h"

namespace {

// The terminal: its settings before the program changed them and the
// terminfo strings that end full-screen mode.
std::atomic<bool> g_terminal_held{false};
int g_tty_fd = -1;
termios g_tty_saved{};
std::array<char, 512> g_reset{};
size_t g_reset_len = 0;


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

void SaveTerminalIfSetUp() {
  if (stdscr != nullptr) SaveTerminal();
}

void EndTerminalAtExit() {
  // Only when the program left without taking its terminal down itself.
  if (g_terminal_held.exchange(false)) endwin();
}

}  // namespace

void ExitGuardTakeTerminal() {
  ExitGuardRegister(ExitGuardPart::kTerminal,
                    {SaveTerminalIfSetUp, RestoreTerminalFromSignal, EndTerminalAtExit});
}

void ExitGuardEndTerminalNow() {
  if (g_terminal_held.exchange(false)) endwin();
}

void ExitGuardReleaseTerminal() { g_terminal_held.store(false); }

