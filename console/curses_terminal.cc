#include "console/curses_terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/terminal_guard.h"
#include "platform/exit_guard.h"

#include <curses.h>

namespace {

constexpr int kEscDelayMs = 25;
constexpr char32_t kCtrlC = 3;
// Keys taken in one call; a long paste is read over several polls.
constexpr int kMaxKeysPerPoll = 64;

bool CodesetIsUtf8() {
  const char* cs = nl_langinfo(CODESET);
  return cs != nullptr && (strcasecmp(cs, "UTF-8") == 0 || strcasecmp(cs, "utf8") == 0);
}

void EnsureUtf8Locale() {
  if (CodesetIsUtf8()) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr && CodesetIsUtf8()) return;
  }
}

// A fallback sequence is bound when the entry leaves it free, or binds it to
// a key of its own extended names that has no PC code (the Linux console's
// kcbt2 for Shift+Tab's ESC [ Z).
void BindFallbackKeys() {
  for (const KeySequence& s : FallbackKeySequences()) {
    int bound = key_defined(s.bytes);
    if (bound > 0 && DecodeKeyCode(bound).kind == DecodedKey::kNone) {
      define_key(s.bytes, 0);
      bound = key_defined(s.bytes);
    }
    if (bound == 0) define_key(s.bytes, s.key_code);
  }
}

// One colour pair for each foreground on each of the 8 backgrounds.
ColorScheme SetUpColors() {
  bool blink = (termattrs() & A_BLINK) != 0;
  if (!has_colors() || start_color() != OK) return ChooseColorScheme(0, 0, blink);
  ColorScheme scheme = ChooseColorScheme(COLORS, COLOR_PAIRS, blink);
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < scheme.foregrounds; ++fg) {
      int pair = PairNumber(scheme, fg, bg);
      if (pair == 0) continue;
      auto fg_color = static_cast<short>(TerminalColorOf(static_cast<uint8_t>(fg)));
      auto bg_color = static_cast<short>(TerminalColorOf(static_cast<uint8_t>(bg)));
      init_pair(static_cast<short>(pair), fg_color, bg_color);
    }
  }
  return scheme;
}

}  // namespace

CursesTerminal::CursesTerminal() {
  ExitGuardTakeTerminal();
  EnsureUtf8Locale();
  const char* term = std::getenv("TERM");
  if (term == nullptr) term = "unset";
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    std::fprintf(stderr, "%s: cannot drive this terminal (TERM=%s); set TERM to its type.\n",
                 program_invocation_short_name, term);
    std::exit(1);
  }
  // Without cursor addressing every screen would come out as a stream of
  // characters; nothing has been drawn yet, so leave before anything is.
  const char* cup = tigetstr("cup");
  if (cup == nullptr || cup == reinterpret_cast<const char*>(-1)) {
    endwin();
    delscreen(screen);
    std::fprintf(stderr,
                 "%s: this terminal (TERM=%s) cannot move its cursor, which a full-screen "
                 "program needs; run it in a terminal window or on a console, with TERM set "
                 "to that terminal's type.\n",
                 program_invocation_short_name, term);
    std::exit(1);
  }
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  leaveok(stdscr, FALSE);
  // Never cut an update short because a key is waiting: Present skips the
  // refresh when nothing changed, so an unfinished one would stay unfinished.
  typeahead(-1);
  set_escdelay(kEscDelayMs);
  BindFallbackKeys();
  colors_ = SetUpColors();
  // Blank areas (beyond 80 x 25, or erased) are light grey on black as well.
  CellStyle blank = StyleOf(colors_, Attr(kLightGray, kBlack));
  wbkgdset(stdscr, static_cast<chtype>(' ') | static_cast<chtype>(COLOR_PAIR(blank.pair)));

  // A glyph the locale cannot show in one column would shift the row.
  for (int b = 0; b < 256; ++b) {
    auto wc = static_cast<wchar_t>(Cp437ToUnicode(static_cast<uint8_t>(b)));
    glyphs_[static_cast<size_t>(b)] = wcwidth(wc) == 1 ? wc : L'?';
  }
  Redraw();
}

CursesTerminal::~CursesTerminal() {
  endwin();
  ExitGuardReleaseTerminal();
}

void CursesTerminal::DrawCell(size_t index) {
  int row = static_cast<int>(index) / kScreenColumns + 1;
  int col = static_cast<int>(index) % kScreenColumns;
  if (fit_ == WindowFit::kShort) row = ShortWindowRowOf(row, notice_);
  if (row == 0) return;
  const Cell& c = shown_[index];
  CellStyle st = StyleOf(colors_, c.attr);
  attr_t attrs = A_NORMAL;
  if (st.bold) attrs |= A_BOLD;
  if (st.blink) attrs |= A_BLINK;
  if (st.reverse) attrs |= A_REVERSE;
  wchar_t text[2] = {glyphs_[c.ch], L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, static_cast<short>(st.pair), nullptr);
  // At the bottom right of the window the cell is drawn and only the cursor
  // cannot advance, which is reported as an error.
  mvwadd_wch(stdscr, row - 1, col, &cc);
}

// The last row of a short window now shows the other one of rows 24 and 25.
void CursesTerminal::DrawNoticeSwap() {
  int row = notice_ ? kScreenRows : kMinWindowRows;
  for (int col = 0; col < kScreenColumns; ++col) {
    DrawCell(static_cast<size_t>((row - 1) * kScreenColumns + col));
  }
}

void CursesTerminal::PlaceCursor() {
  int row = cursor_.row;
  if (fit_ == WindowFit::kShort) row = ShortWindowRowOf(row, notice_);
  bool visible = cursor_.visible && row > 0;
  if (visible) wmove(stdscr, row - 1, cursor_.col - 1);
  curs_set(visible ? 1 : 0);
}

void CursesTerminal::ShowSizeMessage(int cols, int rows) {
  std::vector<std::string> lines = WindowTooSmallMessage(cols, rows);
  for (size_t row = 0; row < lines.size(); ++row) {
    mvwaddnstr(stdscr, static_cast<int>(row), 0, lines[row].c_str(), cols);
  }
}

void CursesTerminal::LeaveFromSizeMessage() {
  endwin();
  ExitGuardReleaseTerminal();
  std::fprintf(stderr, "%s: ended at the request for a larger window.\n",
               program_invocation_short_name);
  std::exit(0);
}

void CursesTerminal::Redraw() {
  int rows = getmaxy(stdscr);
  int cols = getmaxx(stdscr);
  fit_ = FitOf(cols, rows);
  werase(stdscr);
  clearok(curscr, TRUE);
  if (fit_ == WindowFit::kTooSmall) {
    curs_set(0);
    ShowSizeMessage(cols, rows);
  } else {
    for (size_t i = 0; i < shown_.size(); ++i) DrawCell(i);
    PlaceCursor();
  }
  wrefresh(stdscr);
}

void CursesTerminal::Present(const Screen& screen) {
  bool changed = false;
  bool drawn = fit_ != WindowFit::kTooSmall;
  bool notice = NoticeLineInUse(screen);
  bool swapped = notice != notice_;
  notice_ = notice;
  for (size_t i = 0; i < shown_.size(); ++i) {
    if (screen.cells[i] == shown_[i]) continue;
    shown_[i] = screen.cells[i];
    if (drawn) DrawCell(i);
    changed = true;
  }
  if (swapped) {
    // The row coming into view is drawn whole, unchanged cells too.
    if (fit_ == WindowFit::kShort) DrawNoticeSwap();
    changed = true;
  }
  CursorState cursor{CursorVisible(screen),
                     std::clamp(screen.cursor_col, 1, kScreenColumns),
                     std::clamp(screen.cursor_row, 1, kScreenRows)};
  if (!(cursor == cursor_)) {
    cursor_ = cursor;
    changed = true;
  }
  if (!changed || !drawn) return;
  PlaceCursor();
  wrefresh(stdscr);
}

bool CursesTerminal::ReadAvailable(Keyboard& keyboard) {
  bool any = false;
  for (int n = 0; n < kMaxKeysPerPoll; ++n) {
    wint_t wc = 0;
    int r = wget_wch(stdscr, &wc);
    if (r == ERR) break;
    if (r == KEY_CODE_YES && wc == KEY_RESIZE) {
      Redraw();
      continue;
    }
    DecodedKey key = r == KEY_CODE_YES ? DecodeKeyCode(static_cast<int>(wc))
                                       : DecodeCharacter(static_cast<char32_t>(wc));
    if (fit_ == WindowFit::kTooSmall &&
        LeavesFromSizeMessage(key.kind == DecodedKey::kExtended, key.code)) {
      LeaveFromSizeMessage();
    }
    if (PushDecodedKey(keyboard, key)) any = true;
  }
  return any;
}

// A Ctrl+C the exit guard noted comes to the program as the key itself.
bool CursesTerminal::TakeInterrupt(Keyboard& keyboard) {
  if (!TakeInterruptRequest()) return false;
  if (fit_ == WindowFit::kTooSmall) LeaveFromSizeMessage();
  return PushDecodedKey(keyboard, DecodeCharacter(kCtrlC));
}

void CursesTerminal::PollInput(Keyboard& keyboard, int timeout_ms) {
  // The library may hold bytes already read (after an Esc that began no
  // sequence), so it is asked before the descriptor is waited on.
  bool interrupted = TakeInterrupt(keyboard);
  if (ReadAvailable(keyboard) || interrupted || timeout_ms <= 0) return;
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  int r = poll(&pfd, 1, timeout_ms);
  // r < 0 with EINTR (a resize, say) only ends the wait early.
  bool keys = ReadAvailable(keyboard);
  keys = TakeInterrupt(keyboard) || keys;
  if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && !keys) {
    // The terminal has gone: nothing will ever be typed. End as its SIGHUP
    // would have, even under nohup, so that no device stays held.
    ExitGuardEndOnHangUp();
  }
}

void CursesTerminal::Bell() { beep(); }
