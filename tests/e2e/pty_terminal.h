// A program run in a pseudo-terminal, with libvterm as the terminal: what
// the program writes is interpreted as an xterm would, and keys are sent as
// that terminal sends them (libvterm's keyboard, which follows the modes the
// program set, such as keypad mode). Tests wait for a screen condition with
// a deadline, reading the program's output meanwhile; they never sleep a
// fixed time instead of checking.
//
// Colours read back are terminal palette numbers (0 to 255, -1 for the
// terminal's default); PcColorOf turns the first 16 into PC colour numbers.
#ifndef TESTS_E2E_PTY_TERMINAL_H_
#define TESTS_E2E_PTY_TERMINAL_H_

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <vterm.h>

struct TermCell {
  char32_t ch = U' ';
  int fg = -1;  // palette number, -1: the terminal's default
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// The PC colour (0 to 15) of a palette number 0 to 15, -1 for any other.
int PcColorOf(int palette);

class PtyTerminal {
 public:
  PtyTerminal(int cols, int rows);
  ~PtyTerminal();  // ends the program if it is still running
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Starts program in dir with TERM=xterm-256color and the given NAME=VALUE
  // settings (TERM among them, if wanted) on top of this process's
  // environment. The pseudo-terminal starts with the kernel's default
  // settings, recorded as initial_modes().
  bool Start(const std::string& program, const std::string& dir,
             const std::vector<std::string>& env = {});

  // Keys as the terminal sends them.
  void PressKey(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
  void PressFunctionKey(int n);  // F1 to F12
  void TypeChar(char32_t ch, VTermModifier mod = VTERM_MOD_NONE);
  void SendBytes(std::string_view bytes);

  // A new window size: the program gets SIGWINCH.
  void Resize(int cols, int rows);
  void Signal(int sig);
  // Closes the terminal's side, as closing a terminal window does: the
  // program's terminal hangs up. The screen stays as it was last read.
  void HangUp();

  // Reads the program's output until cond holds or timeout_ms has passed;
  // true when it holds.
  bool WaitUntil(const std::function<bool()>& cond, int timeout_ms);
  // Reads output for timeout_ms whatever comes (for benchmarks).
  void ReadFor(int timeout_ms);
  // Waits for the program to end; true when it has, status() then holds
  // its wait status. All its output has been read by then.
  bool WaitExit(int timeout_ms);

  // Columns and rows from 1.
  TermCell CellAt(int col, int row) const;
  std::string Text(int col, int row, int len) const;  // UTF-8
  std::string RowText(int row) const;
  bool ScreenContains(std::string_view text) const;   // on any one row

  int cols() const { return cols_; }
  int rows() const { return rows_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool alt_screen() const { return alt_screen_; }
  int bells() const { return bells_; }
  size_t bytes_received() const { return bytes_received_; }
  pid_t pid() const { return pid_; }
  int status() const { return status_; }
  bool running() const { return pid_ > 0 && !exited_; }
  const termios& initial_modes() const { return initial_modes_; }
  // The pseudo-terminal's settings now, read on the master side.
  bool CurrentModes(termios* modes) const;

 private:
  static void OnOutput(const char* s, size_t len, void* user);
  static int OnTermProp(VTermProp prop, VTermValue* val, void* user);
  static int OnBell(void* user);
  // Reads what is there, waiting up to timeout_ms for the first bytes or the
  // end of the program.
  void Pump(int timeout_ms);
  void Drain();  // reads all there is without waiting
  void Reap(bool wait);

  int cols_;
  int rows_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  int slave_ = -1;
  int pidfd_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  bool cursor_visible_ = true;
  bool alt_screen_ = false;
  int bells_ = 0;
  size_t bytes_received_ = 0;
  termios initial_modes_{};
};

bool SameModes(const termios& a, const termios& b);

#endif  // TESTS_E2E_PTY_TERMINAL_H_
