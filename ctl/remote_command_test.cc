/*
 * Checks how a remote run's command line is built, taken apart and limited. Words are quoted and
 * then run through the real /bin/sh, so the quoting is judged by what a shell makes of it and not
 * only by its text. The rest is compared with tables: a command split into words, a place split
 * into user, host and folder, the words passed on to the far side, and the file names the far side
 * may ask for. The quoting is tested first, and the far command's test reuses the same shell
 * helper.
 */
#include "ctl/remote_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ctl/shell_words.h"

namespace {

// What /bin/sh makes of a command line: each word it runs printf with, one
// a line (a word's own line ends shown as \n).
std::vector<std::string> WordsTheShellSees(const std::string& line) {
  // printf uses its format again for each further word, so each comes back with a zero byte after
  // it, the one byte no argument can hold. An empty word or one with a line end inside is still
  // told apart from its neighbours.
  std::FILE* p = ::popen(("printf '%s\\0' " + line).c_str(), "r");
  std::string out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  std::vector<std::string> words;
  // A word ends at its zero byte, so "a\0\0" gives "a" and then an empty word.
  for (size_t at = 0, end; (end = out.find('\0', at)) != std::string::npos; at = end + 1)
    words.push_back(out.substr(at, end - at));
  return words;
}

// Unquoted, "" would vanish, "two words" would become two, * could turn into file names and $HOME
// into a path. A ' cannot stand inside single quotes at all, so it tests the way out of them.
const std::vector<std::string> kHardWords = {
    "plain", "two words", "it's", "\"dq\"", "$(touch pwned)", "`id`", "a;b", "x|y", "*", "~",
    "$HOME", "back\\slash", "new\nline", "-n", "", "FOO=bar", "{device}.toml", "\t", "'"};

TEST(ShellWords, EachWordReachesTheShellAsItStands) {
  std::string line;
  for (const std::string& w : kHardWords) line += " " + ShellQuoted(w);
  EXPECT_EQ(WordsTheShellSees(line), kHardWords);
  // Cleared so that the second comparison sees the words of ShellWord alone.
  line.clear();
  for (const std::string& w : kHardWords) line += " " + ShellWord(w);
  EXPECT_EQ(WordsTheShellSees(line), kHardWords);
  // ShellWord leaves a plain path bare and puts quotes round a word with a space.
  EXPECT_EQ(ShellWord("history/X-before.UDT"), "history/X-before.UDT");
  EXPECT_EQ(ShellWord("a b"), "'a b'");
}

// Runs of spaces and tabs part words, and quotes hold them together. A backslash escapes outside
// quotes and before a " in double quotes, but stands for itself in single ones: 'x\y' keeps it.
// Nothing is expanded, so $(rm -rf /) falls into three ordinary words, and '' is one empty word.
TEST(ShellWords, ACommandIsSplitWithoutAShell) {
  const struct {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"ssh", {"ssh"}},
      {"  ssh   -p 2222\t-q ", {"ssh", "-p", "2222", "-q"}},
      {"ssh -o 'ProxyCommand=nc %h 22'", {"ssh", "-o", "ProxyCommand=nc %h 22"}},
      {"\"/opt/my ssh\" -x", {"/opt/my ssh", "-x"}},
      {"a\\ b \"q\\\"q\" 'x\\y'", {"a b", "q\"q", "x\\y"}},
      {"$(rm -rf /) `id` ;", {"$(rm", "-rf", "/)", "`id`", ";"}},
      {"''", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> words;
    std::string why;
    EXPECT_TRUE(SplitCommandWords(c.text, words, why)) << why;
    EXPECT_EQ(words, c.words);
  }
  // An open quote or a backslash with nothing after it fails, and a reason must come with the
  // failure.
  for (const char* bad : {"ssh 'open", "ssh \"open", "ssh \\"}) {
    std::vector<std::string> words;
    std::string why;
    EXPECT_FALSE(SplitCommandWords(bad, words, why)) << bad;
    EXPECT_FALSE(why.empty());
  }
}

// Brackets keep an address's own colons from being read as the start of the folder: in
// [::1]:/srv/a:b the colon after the bracket parts them, and the later one belongs to the folder.
// A leading ~/ is dropped, so hill3:~/site and hill3:site are the same place.
TEST(RemoteCommand, APlaceNamesUserHostAndFolder) {
  const struct {
    const char* text;
    RemotePlace place;
  } cases[] = {
      {"hill3", {"", "hill3", ""}},
      {"tech@hill3", {"tech", "hill3", ""}},
      {"tech@hill3:/srv/site", {"tech", "hill3", "/srv/site"}},
      {"hill3:site", {"", "hill3", "site"}},
      {"hill3:~/site", {"", "hill3", "site"}},
      {"hill3:~", {"", "hill3", ""}},
      {"hill3:", {"", "hill3", ""}},
      {"[::1]:/srv/a:b", {"", "::1", "/srv/a:b"}},
      {"me@[fe80::1]", {"me", "fe80::1", ""}},
      {"10.0.0.7:/srv", {"", "10.0.0.7", "/srv"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RemotePlace s;
    std::string why;
    ASSERT_TRUE(ParseRemotePlace(c.text, s, why)) << why;
    EXPECT_EQ(s.user, c.place.user);
    EXPECT_EQ(s.host, c.place.host);
    EXPECT_EQ(s.folder, c.place.folder);
  }
  RemotePlace s{"tech", "::1", "/srv"};
  // The text form puts the brackets back, as a folder follows the colon; the login has no folder
  // and goes without them.
  EXPECT_EQ(RemotePlaceText(s), "tech@[::1]:/srv");
  EXPECT_EQ(RemoteLogin(s), "tech@::1");
  // A relative name is joined to the folder, an absolute one replaces it, and with no folder no
  // slash is added, which would make the name absolute.
  EXPECT_EQ(FarPlace({"", "hill3", "site"}, "history/X.UDT"), "hill3:site/history/X.UDT");
  EXPECT_EQ(FarPlace({"", "hill3", "site"}, "/abs/X.UDT"), "hill3:/abs/X.UDT");
  EXPECT_EQ(FarPlace({"", "hill3", ""}, "history/X.UDT"), "hill3:history/X.UDT");
}

// Nothing the remote shell command could take for an option of its own
// (ssh -oProxyCommand=...) gets through as a host or a user.
TEST(RemoteCommand, APlaceTheRemoteShellCouldMisreadIsRefused) {
  for (const char* bad : {"", "@hill", "-oProxyCommand=touch /tmp/x", "tech@-p", "hill 3",
                          "hi\nll", ":folder", "[::1", "[::1]x", "-"}) {
    SCOPED_TRACE(bad);
    RemotePlace s;
    std::string why;
    EXPECT_FALSE(ParseRemotePlace(bad, s, why));
    EXPECT_FALSE(why.empty());
  }
}

// Puts a program name in front, since FarWords takes its arguments as main does.
std::vector<std::string> Far(std::vector<const char*> argv) {
  argv.insert(argv.begin(), "rptctl");
  return FarWords(static_cast<int>(argv.size()), argv.data());
}

// Options for this side go together with their values, whether attached (-Chere, --remote=hill) or
// in the next word. The others keep their order and repeats, and {device} is passed on unfilled.
TEST(RemoteCommand, TheFarSideGetsEveryWordButThoseOfThisSide) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Far({"--remote", "hill", "-C", "here", "read", "-o", "R.UDT"}), (V{"read", "-o", "R.UDT"}));
  EXPECT_EQ(Far({"--remote=hill", "-Chere", "--rsh=ssh -p 2", "--remote-rptctl", "/x", "-q",
                 "program", "--device", "A", "--device", "B", "base.toml", "{device}.toml"}),
            (V{"-q", "program", "--device", "A", "--device", "B", "base.toml", "{device}.toml"}));
  // After -- nothing is an option, so -C and --remote stay, as does the -- itself.
  EXPECT_EQ(Far({"--rsh", "ssh", "--remote", "h", "diff", "--", "-C", "--remote"}),
            (V{"diff", "--", "-C", "--remote"}));
}

TEST(RemoteCommand, TheFarCommandIsOneRptctlWithEveryWordQuotedOnce) {
  const std::vector<std::string> words = {"read", "-o", "it's $(x).UDT"};
  const std::string line = FarCommand("/opt/rpt/rptctl", {"", "h", "/srv/a b"}, words);
  // Inside single quotes a ' is written as '\'': close, an escaped quote, open again.
  EXPECT_EQ(line, "'/opt/rpt/rptctl' '--serve' '1' '-C' '/srv/a b' '--' 'read' '-o' "
                  "'it'\\''s $(x).UDT'");
  EXPECT_EQ(WordsTheShellSees(line),
            (std::vector<std::string>{"/opt/rpt/rptctl", "--serve", "1", "-C", "/srv/a b", "--",
                                      "read", "-o", "it's $(x).UDT"}));
  // With no folder there is no -C.
  EXPECT_EQ(FarCommand("rptctl", {"", "h", ""}, {"info"}), "'rptctl' '--serve' '1' '--' 'info'");
}

// A {...} in a word matches one or more characters without a slash. So site-{n}.toml covers
// site-3.toml, but not site-.toml, nor site-../../etc/x.toml, where {n} would have to hold
// slashes. The value joined to -o or --output= counts as named, and case matters.
TEST(RemoteCommand, OnlyWhatTheCommandLineNamesIsTheFarSidesToTouch) {
  const std::vector<std::string> words = {"-q",          "program",  "--device", "/dev/ttyUSB0",
                                          "base.toml",   "site-{n}.toml", "--output=O.UDT",
                                          "-oR.UDT",     "-",        "x{a}{b}y"};
  const struct {
    const char* name;
    bool named;
  } cases[] = {
      {"base.toml", true},
      {"site-3.toml", true},
      {"site-ttyUSB0.toml", true},
      {"O.UDT", true},
      {"R.UDT", true},
      {"-", true},
      {"x12y", true},
      {"/dev/ttyUSB0", true},
      {"site-.toml", false},
      {"site-../../etc/x.toml", false},
      {"site-/x.toml", false},
      {"Base.toml", false},
      {"/etc/passwd", false},
      {"history/20240131-100045-before.UDT", false},
      {"", false},
      {"xy", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NamedOnCommandLine(words, c.name), c.named) << c.name;
}

}  // namespace
