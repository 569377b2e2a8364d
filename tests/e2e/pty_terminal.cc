/*
 * Runs a program on a pseudo-terminal and keeps the screen it draws in libvterm, where tests can
 * query it. Output goes from master_ through Drain into vterm; keys go the other way, encoded by
 * vterm and written to master_ by OnOutput. Pump is the step that waits for output or the
 * program's end, and WaitUntil, ReadFor and WaitExit loop over it. The screen therefore does not
 * change between such calls, except for the last read in HangUp. Start must succeed before keys or
 * waits have a program to act on.
 */
#include "tests/e2e/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

extern char** environ;

namespace {

// Palette numbers 0 to 15 against PC colours: red and blue, yellow (brown)
// and cyan trade places; the mapping is its own inverse.
constexpr std::array<int, 16> kPaletteToPc = {0, 4, 2, 6, 1, 5, 3, 7,
                                              8, 12, 10, 14, 9, 13, 11, 15};

// The steady clock keeps deadlines right when the system time is changed.
int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Each continuation byte carries six bits under the mark 0x80. U+2500 takes the three-byte branch
// and becomes E2 94 80.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A setting without '=' is its own name, since find then gives npos and substr takes the whole
// string.
std::string NameOf(const std::string& setting) {
  return setting.substr(0, setting.find('='));
}

// Gives -1 for the default colour, 0 to 255 for a palette entry and -2 for an RGB colour the
// palette lacks. The default is asked about first because such a colour also carries an ordinary
// colour value. Where several entries share one RGB value, the lowest number wins.
int PaletteNumber(VTerm* vt, VTermColor c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  // A colour given as RGB: the palette entry that has it, if any.
  VTermState* state = vterm_obtain_state(vt);
  for (int i = 0; i < 256; ++i) {
    VTermColor p{};
    vterm_state_get_palette_color(state, i, &p);
    vterm_state_convert_color_to_rgb(state, &p);
    if (p.rgb.red == c.rgb.red && p.rgb.green == c.rgb.green && p.rgb.blue == c.rgb.blue) return i;
  }
  return -2;
}

}  // namespace

// Palette 1 gives PC colour 4. The -1 and -2 of PaletteNumber, and numbers above 15, give -1.
int PcColorOf(int palette) {
  if (palette < 0 || palette > 15) return -1;
  return kPaletteToPc[static_cast<size_t>(palette)];
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

PtyTerminal::PtyTerminal(int cols, int rows) : cols_(cols), rows_(rows) {
  // Static because vterm keeps the pointer and not a copy, so the table has to outlive every
  // terminal.
  static const VTermScreenCallbacks kCallbacks = [] {
    VTermScreenCallbacks cb{};
    cb.settermprop = &PtyTerminal::OnTermProp;
    cb.bell = &PtyTerminal::OnBell;
    return cb;
  }();
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &PtyTerminal::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  // A second buffer lets the normal screen's text come back when a program leaves the alternate
  // screen.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  // The reset comes after the callbacks are set, so the initial cursor state is reported to
  // OnTermProp.
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  // The blocking Reap after SIGKILL leaves no zombie behind.
  if (running()) {
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (pidfd_ >= 0) close(pidfd_);
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  vterm_free(vt_);
}

// False means that no terminal or no process could be made. A folder that cannot be entered shows
// later as exit status 126, a program that cannot be executed as 127.
bool PtyTerminal::Start(const std::string& program, const std::string& dir,
                        const std::vector<std::string>& env) {
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols_);
  ws.ws_row = static_cast<unsigned short>(rows_);
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return false;
  // Neither end leaks into other programs (login_tty's copies in the
  // child's standard descriptors stay open).
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Drain reads until nothing is left, which would block on a descriptor without O_NONBLOCK.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Taken before the fork, so these are the modes from before the program could change any.
  tcgetattr(master_, &initial_modes_);

  // The environment is built before fork: the child only execs. A later
  // setting overrides an earlier one; LINES and COLUMNS would override the
  // window size the program must find itself.
  std::vector<std::string> settings = {"TERM=xterm-256color"};
  for (const std::string& s : env) {
    // TERM=vt100 in env, for example, removes the TERM set above instead of standing beside it.
    std::erase_if(settings, [&](const std::string& old) { return NameOf(old) == NameOf(s); });
    settings.push_back(s);
  }
  std::vector<std::string> names = {"LINES", "COLUMNS"};
  for (const std::string& s : settings) names.push_back(NameOf(s));
  std::vector<std::string> all;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string s = *e;
    if (std::find(names.begin(), names.end(), NameOf(s)) == names.end()) all.push_back(s);
  }
  for (const std::string& s : settings) all.push_back(s);
  std::vector<char*> envp;
  // The pointers lead into the strings of all, which must not change from here to execve.
  for (std::string& s : all) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // A clean start: no signal blocked or ignored from the test runner.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    // A test that crashes the program on purpose leaves no core file.
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    // login_tty starts a new session with the slave as its controlling terminal and as all three
    // standard descriptors.
    if (login_tty(slave_) != 0 || chdir(dir.c_str()) != 0) _exit(126);
    execve(path.c_str(), argv, envp.data());
    _exit(127);
  }
  // The slave stays open here as well, so the output a program writes just
  // before it ends can still be read, and the settings compared afterwards.
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  return true;
}

// Takes both vterm's encoded keys and its answers to a program's queries. When the terminal's
// buffer is full it waits 100 ms at a time, at most 50 times over the whole call.
void PtyTerminal::OnOutput(const char* s, size_t len, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  // A program that reads nothing for five seconds loses the rest.
  for (int waits = 0; len > 0;) {
    ssize_t n = write(self->master_, s, len);
    if (n < 0 && errno == EAGAIN && ++waits <= 50) {
      pollfd pfd{self->master_, POLLOUT, 0};
      poll(&pfd, 1, 100);
      continue;
    }
    if (n <= 0) return;
    s += n;
    len -= static_cast<size_t>(n);
  }
}

int PtyTerminal::OnTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = val->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) self->alt_screen_ = val->boolean != 0;
  return 1;
}

int PtyTerminal::OnBell(void* user) {
  ++static_cast<PtyTerminal*>(user)->bells_;
  return 1;
}

void PtyTerminal::PressKey(VTermKey key, VTermModifier mod) { vterm_keyboard_key(vt_, key, mod); }

void PtyTerminal::PressFunctionKey(int n) {
  vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), VTERM_MOD_NONE);
}

void PtyTerminal::TypeChar(char32_t ch, VTermModifier mod) {
  vterm_keyboard_unichar(vt_, static_cast<uint32_t>(ch), mod);
}

// Bypasses vterm's key encoding, so the program gets exactly these bytes.
void PtyTerminal::SendBytes(std::string_view bytes) { OnOutput(bytes.data(), bytes.size(), this); }

void PtyTerminal::Resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  vterm_set_size(vt_, rows, cols);
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  // The kernel sends SIGWINCH to the foreground group when the size changes; vterm already has the
  // new size for the redraw that follows.
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtyTerminal::Signal(int sig) {
  // Once reaped, the process number may belong to another process, so nothing is sent then.
  if (running()) kill(pid_, sig);
}

void PtyTerminal::HangUp() {
  if (master_ < 0) return;
  // Output not read by now would be lost with the master. Afterwards master_ is -1, which Drain
  // returns on and poll ignores.
  Drain();
  close(master_);
  master_ = -1;
}

void PtyTerminal::Reap(bool wait) {
  // A process can be waited for only once; exited_ guards the status already stored.
  if (pid_ <= 0 || exited_) return;
  int status = 0;
  pid_t r = waitpid(pid_, &status, wait ? 0 : WNOHANG);
  if (r == pid_) {
    exited_ = true;
    status_ = status;
  }
}

void PtyTerminal::Drain() {
  if (master_ < 0) return;
  char buf[8192];
  for (;;) {
    ssize_t got = read(master_, buf, sizeof buf);
    if (got <= 0) break;
    bytes_received_ += static_cast<size_t>(got);
    // This can call OnOutput before it returns, when the program's output asks the terminal
    // something.
    vterm_input_write(vt_, buf, static_cast<size_t>(got));
  }
  vterm_screen_flush_damage(screen_);
}

void PtyTerminal::Pump(int timeout_ms) {
  pollfd fds[2] = {{master_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
  // The pidfd is polled only while the program runs, since it stays readable after the end and
  // would make every later poll return at once.
  nfds_t n = running() && pidfd_ >= 0 ? 2 : 1;
  poll(fds, n, std::max(timeout_ms, 0));
  Drain();
  if (!running()) return;
  // Reap may block only when the pidfd has reported the end; otherwise it just looks.
  Reap(n == 2 && (fds[1].revents & POLLIN) != 0);
  // It has just ended: take what it wrote last.
  if (!running()) Drain();
}

// The condition is tested before any waiting, so a timeout of 0 still tests it once. If the
// program ends during the wait, the condition gets one last test on the final screen. A call begun
// after the end keeps testing until its time is up.
bool PtyTerminal::WaitUntil(const std::function<bool()>& cond, int timeout_ms) {
  int64_t deadline = NowMs() + timeout_ms;
  for (;;) {
    if (cond()) return true;
    int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    // Without a pidfd, the end of the program is noticed every 20 ms.
    int wait = static_cast<int>(pidfd_ >= 0 ? left : std::min<int64_t>(left, 20));
    bool was_running = running();
    Pump(wait);
    if (was_running && !running()) return cond();
  }
}

void PtyTerminal::ReadFor(int timeout_ms) {
  int64_t deadline = NowMs() + timeout_ms;
  for (int64_t left = timeout_ms; left > 0; left = deadline - NowMs()) {
    Pump(static_cast<int>(left));
  }
}

bool PtyTerminal::WaitExit(int timeout_ms) {
  WaitUntil([this] { return !running(); }, timeout_ms);
  return !running();
}

// Columns and rows count from 1 here and from 0 in vterm. A position off the screen gives a
// default TermCell.
TermCell PtyTerminal::CellAt(int col, int row) const {
  VTermScreenCell c{};
  TermCell out;
  VTermPos pos{row - 1, col - 1};
  if (vterm_screen_get_cell(screen_, pos, &c) == 0) return out;
  // A cell never written holds 0 and reads as a space, so rows keep their full width.
  out.ch = c.chars[0] != 0 ? static_cast<char32_t>(c.chars[0]) : U' ';
  out.fg = PaletteNumber(vt_, c.fg, true);
  out.bg = PaletteNumber(vt_, c.bg, false);
  out.bold = c.attrs.bold != 0;
  out.blink = c.attrs.blink != 0;
  out.reverse = c.attrs.reverse != 0;
  return out;
}

// Stops at the right edge: 5 cells from column 78 of 80 give 3 characters. The result can have
// more bytes than cells, as it is UTF-8.
std::string PtyTerminal::Text(int col, int row, int len) const {
  std::string out;
  for (int i = 0; i < len && col + i <= cols_; ++i) AppendUtf8(out, CellAt(col + i, row).ch);
  return out;
}

std::string PtyTerminal::RowText(int row) const { return Text(1, row, cols_); }

// Rows are searched one by one, so text that wraps onto the next row is not found.
bool PtyTerminal::ScreenContains(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    if (RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The master reports the modes the program set on its side; after HangUp there is none to ask and
// the result is false.
bool PtyTerminal::CurrentModes(termios* modes) const {
  return master_ >= 0 && tcgetattr(master_, modes) == 0;
}
