#include "platform/curses_terminal.h"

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

#include "platform/cp437.h"
#include "platform/exit_guard.h"
#include "platform/key_decoder.h"

#include <curses.h>

namespace {

constexpr int kEscDelayMs = 25;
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

// Breaks text into lines of at most width characters, at blanks where it can.
std::string WrapLine(const std::string& text, size_t* pos, size_t width) {
  while (*pos < text.size() && text[*pos] == ' ') ++*pos;
  size_t rest = text.size() - *pos;
  if (rest <= width) {
    std::string line = text.substr(*pos);
    *pos = text.size();
    return line;
  }
  size_t cut = text.rfind(' ', *pos + width);
  if (cut == std::string::npos || cut <= *pos) cut = *pos + width;
  std::string line = text.substr(*pos, cut - *pos);
  *pos = cut;
  return line;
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
  EnsureUtf8Locale();
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "%s: cannot drive this terminal (TERM=%s); set TERM to its type.\n",
                 program_invocation_short_name, term != nullptr ? term : "unset");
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
  const Cell& c = shown_[index];
  CellStyle st = StyleOf(colors_, c.attr);
  attr_t attrs = A_NORMAL;
  if (st.bold) attrs |= A_BOLD;
  if (st.blink) attrs |= A_BLINK;
  if (st.reverse) attrs |= A_REVERSE;
  wchar_t text[2] = {glyphs_[c.ch], L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, static_cast<short>(st.pair), nullptr);
  int row = static_cast<int>(index) / kScreenColumns;
  int col = static_cast<int>(index) % kScreenColumns;
  // At the bottom right of an 80 x 25 terminal the cell is drawn and only
  // the cursor cannot advance, which is reported as an error.
  mvwadd_wch(stdscr, row, col, &cc);
}

void CursesTerminal::PlaceCursor() {
  if (cursor_.visible) wmove(stdscr, cursor_.row - 1, cursor_.col - 1);
  curs_set(cursor_.visible ? 1 : 0);
}

void CursesTerminal::ShowSizeMessage(int cols, int rows) {
  std::string text = "This program needs a window of at least 80 x 25 characters; this one is " +
                     std::to_string(cols) + " x " + std::to_string(rows) +
                     ". Please make it larger.";
  size_t pos = 0;
  for (int row = 0; row < rows && pos < text.size(); ++row) {
    std::string line = WrapLine(text, &pos, static_cast<size_t>(cols));
    mvwaddnstr(stdscr, row, 0, line.c_str(), cols);
  }
}

void CursesTerminal::Redraw() {
  int rows = getmaxy(stdscr);
  int cols = getmaxx(stdscr);
  fits_ = cols >= kScreenColumns && rows >= kScreenRows;
  werase(stdscr);
  clearok(curscr, TRUE);
  if (!fits_) {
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
  for (size_t i = 0; i < shown_.size(); ++i) {
    if (screen.cells[i] == shown_[i]) continue;
    shown_[i] = screen.cells[i];
    if (fits_) DrawCell(i);
    changed = true;
  }
  CursorState cursor{CursorVisible(screen),
                     std::clamp(screen.cursor_col, 1, kScreenColumns),
                     std::clamp(screen.cursor_row, 1, kScreenRows)};
  if (!(cursor == cursor_)) {
    cursor_ = cursor;
    changed = true;
  }
  if (!changed || !fits_) return;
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
    if (PushDecodedKey(keyboard, key)) any = true;
  }
  return any;
}

void CursesTerminal::PollInput(Keyboard& keyboard, int timeout_ms) {
  // The library may hold bytes already read (after an Esc that began no
  // sequence), so it is asked before the descriptor is waited on.
  if (ReadAvailable(keyboard) || timeout_ms <= 0) return;
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  int r = poll(&pfd, 1, timeout_ms);
  // r < 0 with EINTR (a resize, say) only ends the wait early.
  bool keys = ReadAvailable(keyboard);
  if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && !keys) {
    // The terminal has gone: nothing will ever be typed. End as its SIGHUP
    // would have, even under nohup, so that no device stays held.
    ExitGuardEndOnHangUp();
  }
}

void CursesTerminal::Bell() { beep(); }
