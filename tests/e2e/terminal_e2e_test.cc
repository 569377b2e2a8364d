// The real terminal: keys decoded into PC keyboard bytes (what an xterm
// sends in the modes the program sets, and the raw sequences of the Linux
// console, tmux, and terminals whose terminfo entry misses some keys), and
// every screen byte drawn as its glyph.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/rptprog_session.h"

namespace {

std::string ProbePath() { return BuildDir() + "/tests/terminal_probe"; }

unsigned long KeyCount(const PtyTerminal& t) {
  std::string row = t.RowText(1);
  if (row.rfind("KEYS ", 0) != 0) return ~0ul;
  return std::stoul(row.substr(5));
}

std::string LastBytes(const PtyTerminal& t) {
  std::string row = t.RowText(2);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

class TerminalTest : public ::testing::Test {
 protected:
  std::unique_ptr<PtyTerminal> StartProbe(const std::string& term) {
    auto t = std::make_unique<PtyTerminal>(80, 25);
    EXPECT_TRUE(t->Start(ProbePath(), dir_.path(), {"TERM=" + term, "LC_ALL=C.UTF-8"}))
        << ProbePath();
    EXPECT_TRUE(t->WaitUntil([&] { return KeyCount(*t) == 0; }, kScreenTimeoutMs))
        << t->RowText(1);
    return t;
  }

  // Sends one key and checks the bytes it gave (hex, "00 3B").
  ::testing::AssertionResult Gives(PtyTerminal& t, const std::function<void()>& send,
                                   const std::string& want) {
    unsigned long before = KeyCount(t);
    unsigned long bytes = (want.size() + 1) / 3;
    send();
    // Row 1 is redrawn before row 2: wait for both.
    auto done = [&] {
      std::string last = LastBytes(t);
      return KeyCount(t) == before + bytes && last.size() >= want.size() &&
             last.compare(last.size() - want.size(), want.size(), want) == 0;
    };
    if (!t.WaitUntil(done, kScreenTimeoutMs)) {
      return ::testing::AssertionFailure() << "got " << KeyCount(t) - before << " bytes, last "
                                           << LastBytes(t) << "; want " << want;
    }
    return ::testing::AssertionSuccess();
  }

  TempDir dir_;
};

TEST_F(TerminalTest, AnXtermsKeysInTheModesTheProgramSets) {
  auto t = StartProbe("xterm-256color");
  struct Case { VTermKey key; VTermModifier mod; const char* want; } cases[] = {
      {VTERM_KEY_UP, VTERM_MOD_NONE, "00 48"},      {VTERM_KEY_DOWN, VTERM_MOD_NONE, "00 50"},
      {VTERM_KEY_LEFT, VTERM_MOD_NONE, "00 4B"},    {VTERM_KEY_RIGHT, VTERM_MOD_NONE, "00 4D"},
      {VTERM_KEY_HOME, VTERM_MOD_NONE, "00 47"},    {VTERM_KEY_END, VTERM_MOD_NONE, "00 4F"},
      {VTERM_KEY_PAGEUP, VTERM_MOD_NONE, "00 49"},  {VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE, "00 51"},
      {VTERM_KEY_INS, VTERM_MOD_NONE, "00 52"},     {VTERM_KEY_DEL, VTERM_MOD_NONE, "00 53"},
      {VTERM_KEY_TAB, VTERM_MOD_SHIFT, "00 0F"},    {VTERM_KEY_TAB, VTERM_MOD_NONE, "09"},
      {VTERM_KEY_ENTER, VTERM_MOD_NONE, "0D"},      {VTERM_KEY_BACKSPACE, VTERM_MOD_NONE, "08"},
      {VTERM_KEY_ESCAPE, VTERM_MOD_NONE, "1B"},     {VTERM_KEY_KP_ENTER, VTERM_MOD_NONE, "0D"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Gives(*t, [&] { t->PressKey(c.key, c.mod); }, c.want)) << c.want;
  }
  for (int n = 1; n <= 10; ++n) {
    char want[8];
    std::snprintf(want, sizeof want, "00 %02X", 58 + n);
    EXPECT_TRUE(Gives(*t, [&] { t->PressFunctionKey(n); }, want)) << "F" << n;
  }
  struct CharCase { char32_t ch; const char* want; } chars[] = {
      {U'a', "61"}, {U'Z', "5A"}, {U'8', "38"}, {U'é', "82"}, {U'ü', "81"},
  };
  for (const CharCase& c : chars) {
    EXPECT_TRUE(Gives(*t, [&] { t->TypeChar(c.ch); }, c.want)) << c.want;
  }
}

TEST_F(TerminalTest, TheRawSequencesOfEachKindOfTerminal) {
  struct Case { const char* term; std::string_view bytes; const char* want; } cases[] = {
      // The Linux console.
      {"linux", "\033[[A", "00 3B"},   {"linux", "\033[[E", "00 3F"},
      {"linux", "\033[17~", "00 40"},  {"linux", "\033[21~", "00 44"},
      {"linux", "\033[A", "00 48"},    {"linux", "\033[1~", "00 47"},
      {"linux", "\033[4~", "00 4F"},   {"linux", "\033[2~", "00 52"},
      {"linux", "\033[3~", "00 53"},   {"linux", "\033[6~", "00 51"},
      {"linux", "\033\t", "00 0F"},    {"linux", "\033[Z", "00 0F"},
      {"linux", "\x7f", "08"},         {"linux", "\r", "0D"},
      // tmux, under its own entry and under screen's.
      {"tmux-256color", "\033OP", "00 3B"},  {"tmux-256color", "\033[15~", "00 3F"},
      {"tmux-256color", "\033[1~", "00 47"}, {"tmux-256color", "\033[4~", "00 4F"},
      {"tmux-256color", "\033OA", "00 48"},  {"tmux-256color", "\033[A", "00 48"},
      {"tmux-256color", "\033[Z", "00 0F"},
      {"screen", "\033OQ", "00 3C"},         {"screen", "\033[21~", "00 44"},
      {"screen", "\033[Z", "00 0F"},         {"screen", "\033OD", "00 4B"},
      // An xterm that ignores keypad mode, or an older one.
      {"xterm-256color", "\033[A", "00 48"}, {"xterm-256color", "\033[H", "00 47"},
      {"xterm-256color", "\033[F", "00 4F"}, {"xterm-256color", "\033[11~", "00 3B"},
      {"xterm-256color", "\033[1~", "00 47"}, {"xterm-256color", "\033[4~", "00 4F"},
      // An entry without Shift+Tab (no kcbt) and without most keys.
      {"vt100", "\033[Z", "00 0F"},   {"vt100", "\033[2~", "00 52"},
      {"vt100", "\033[15~", "00 3F"}, {"vt100", "\033OP", "00 3B"},
      // Two keys typed at once, and an Esc followed by a letter (Alt+x).
      {"xterm-256color", "\033OP\033OQ", "00 3B 00 3C"},
      {"xterm-256color", "\033x", "1B 78"},
  };
  std::string term;
  std::unique_ptr<PtyTerminal> t;
  for (const Case& c : cases) {
    if (term != c.term) {
      term = c.term;
      t = StartProbe(term);
    }
    EXPECT_TRUE(Gives(*t, [&] { t->SendBytes(c.bytes); }, c.want))
        << c.term << " " << c.bytes.substr(1);
  }
}

TEST_F(TerminalTest, EveryScreenByteDrawsAsItsGlyphInItsOwnCell) {
  // Control bytes included: none may reach the terminal as a control, and
  // none may take more or less than its one cell.
  for (const char* term : {"xterm-256color", "linux"}) {
    auto t = StartProbe(term);
    // Byte 254 is the last one that does not look like a blank.
    ASSERT_TRUE(t->WaitUntil([&] { return t->CellAt(31, 17).ch == U'■'; }, kScreenTimeoutMs))
        << term << "\n" << t->RowText(17);
    for (int b = 0; b < 256; ++b) {
      int col = 1 + b % 32;
      int row = 10 + b / 32;
      EXPECT_EQ(t->CellAt(col, row).ch, Cp437ToUnicode(static_cast<uint8_t>(b)))
          << term << " byte " << b << "\nrow: " << t->RowText(row);
    }
    for (int row = 10; row <= 17; ++row) {
      EXPECT_EQ(t->CellAt(33, row).ch, U' ') << term << " row " << row << " ran on";
    }
    EXPECT_EQ(t->CellAt(1, 9).ch, U' ') << term;
    EXPECT_EQ(t->CellAt(1, 18).ch, U' ') << term;
  }
}

}  // namespace
