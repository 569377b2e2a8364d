// The installation as a package lays it out: `cmake --install` of this build
// into a fresh DESTDIR, the installed programs run from there, the manual
// pages rendered by man, the completion script run by bash.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "shell/help.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/rptprog_session.h"

#ifndef RPT_CMAKE_COMMAND
#define RPT_CMAKE_COMMAND "cmake"
#endif
#ifndef RPT_CPACK_COMMAND
#define RPT_CPACK_COMMAND "cpack"
#endif
#ifndef RPT_VERSION
#define RPT_VERSION "unknown"
#endif
#ifndef RPT_SOURCE_DATE_EPOCH
#define RPT_SOURCE_DATE_EPOCH "0"
#endif
#ifndef RPT_HARDENED
#define RPT_HARDENED 0
#endif

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Runs a shell command; its exit status, with stdout and stderr in *output.
int RunShell(const std::string& command, std::string* output) {
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  int status = ::pclose(pipe);
  if (output != nullptr) *output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Line n (from 0) of a DOS text file, without its line end.
std::string LineOf(const std::string& path, int n) {
  std::istringstream in(ReadWhole(path));
  std::string line;
  for (int i = 0; i <= n && std::getline(in, line); ++i) {
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool Built(const std::string& program) { return fs::exists(BuildDir() + "/" + program); }

// The files an installation holds, relative to its prefix.
std::set<std::string> ExpectedFiles() {
  std::set<std::string> files = {
      "bin/rptprog",
      "bin/rptalign",
      "bin/rptinst",
      "share/rptsuite/ZN4HELP.DTA",
      "share/doc/rptsuite/README.md",
      "share/doc/rptsuite/copyright",
      "share/doc/rptsuite/changelog.gz",
      "share/man/man1/rptprog.1.gz",
      "share/man/man1/rptalign.1.gz",
      "share/man/man1/rptinst.1.gz",
      "share/man/man5/HOST.INI.5.gz",
      "share/man/man5/rptsuite-archive.5.gz",
      "share/man/man5/rptsuite-text.5.gz",
      "share/bash-completion/completions/rptinst",
      "share/zsh/vendor-completions/_rptinst",
      "share/fish/vendor_completions.d/rptinst.fish",
      "share/bash-completion/completions/rptprog",
      "share/zsh/vendor-completions/_rptprog",
      "share/fish/vendor_completions.d/rptprog.fish",
      "share/bash-completion/completions/rptalign",
      "share/zsh/vendor-completions/_rptalign",
      "share/fish/vendor_completions.d/rptalign.fish",
      "lib/udev/rules.d/60-rptsuite-ftdi.rules",
      "lib/udev/rules.d/60-rptsuite-serial.rules",
  };
  if (Built("rptctl")) {
    files.insert({"bin/rptctl", "share/man/man1/rptctl.1.gz",
                  "share/bash-completion/completions/rptctl",
                  "share/zsh/vendor-completions/_rptctl",
                  "share/fish/vendor_completions.d/rptctl.fish"});
  }
  return files;
}

class InstallTest : public ::testing::Test {
 protected:
  // Installs this build under DESTDIR with the given prefix; false after a
  // test failure that shows cmake's output.
  bool Install(const std::string& prefix) {
    prefix_ = prefix;
    std::string out;
    int status = RunShell("DESTDIR=" + Quoted(dest_.path()) + " " + Quoted(RPT_CMAKE_COMMAND) +
                              " --install " + Quoted(BuildDir()) + " --prefix " + Quoted(prefix),
                          &out);
    EXPECT_EQ(status, 0) << out;
    return status == 0;
  }
  std::string Root() const { return dest_.path() + prefix_; }

  std::set<std::string> InstalledFiles() const {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dest_.path())) {
      if (!e.is_directory()) files.insert(fs::relative(e.path(), Root()).string());
    }
    return files;
  }

  // rptinst of the installation run on a new folder: its exit status.
  int LayOut(const std::string& root, const std::string& folder, std::string* out) {
    return RunShell(Quoted(root + "/bin/rptinst") + " --com1=virtual " + Quoted(folder), out);
  }

  TempDir dest_;
  std::string prefix_;
};

TEST_F(InstallTest, HoldsTheProgramsHelpFileDocsManPagesCompletionAndUdevRule) {
  ASSERT_TRUE(Install("/usr"));
  EXPECT_EQ(InstalledFiles(), ExpectedFiles());
  for (const std::string& f : ExpectedFiles()) {
    struct stat st {};
    ASSERT_EQ(::stat((Root() + "/" + f).c_str(), &st), 0) << f;
    mode_t want = f.rfind("bin/", 0) == 0 ? 0755 : 0644;
    EXPECT_EQ(st.st_mode & 07777, want) << f;
  }
  EXPECT_EQ(ReadWhole(Root() + "/share/rptsuite/ZN4HELP.DTA"),
            ReadWhole(BuildDir() + "/ZN4HELP.DTA"));
  EXPECT_NE(ReadWhole(Root() + "/lib/udev/rules.d/60-rptsuite-ftdi.rules")
                .find("DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\""),
            std::string::npos);
  EXPECT_NE(ReadWhole(Root() + "/lib/udev/rules.d/60-rptsuite-serial.rules")
                .find("KERNEL==\"ttyS[0-9]*\", TEST==\"rx_trig_bytes\", ATTR{rx_trig_bytes}=\"1\""),
            std::string::npos);
  EXPECT_NE(ReadWhole(Root() + "/lib/udev/rules.d/60-rptsuite-serial.rules")
                .find("GROUP=\"dialout\", MODE=\"0660\""),
            std::string::npos);
}

TEST_F(InstallTest, RptinstLaysOutAFolderWhoseRptprogShowsTheHelpPages) {
  ASSERT_TRUE(Install("/usr"));
  TempDir work;
  std::string out;
  ASSERT_EQ(LayOut(Root(), work.path(), &out), 0) << out;
  EXPECT_NE(out.find("ZN4HELP.DTA written"), std::string::npos) << out;
  const std::string help = work.path() + "/ZN4HELP.DTA";
  EXPECT_EQ(ReadWhole(help), ReadWhole(Root() + "/share/rptsuite/ZN4HELP.DTA"));

  PtyTerminal t(80, 25);
  ASSERT_TRUE(t.Start(Root() + "/bin/rptprog", work.path(), {"LC_ALL=C.UTF-8"}));
  ASSERT_TRUE(t.WaitUntil([&] { return MainMenuShown(t); }, kScreenTimeoutMs));
  t.PressFunctionKey(1);
  // The main menu's topic, drawn from the help file that rptinst copied.
  const std::string first = LineOf(Root() + "/share/rptsuite/ZN4HELP.DTA",
                                   HelpTopicFirstLine(kHelpGroupMenus, HelpTopic{3}));
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(t.WaitUntil(
      [&] { return t.Text(kHelpColumn, kHelpFirstRow, static_cast<int>(first.size())) == first; },
      kScreenTimeoutMs))
      << t.RowText(kHelpFirstRow) << "\n" << t.RowText(5);
}

TEST_F(InstallTest, AMovedInstallationFindsItsOwnHelpFile) {
  ASSERT_TRUE(Install("/opt/rptsuite"));
  const std::string moved = dest_.path() + "/elsewhere";
  fs::rename(Root(), moved);
  TempDir work;
  std::string out;
  ASSERT_EQ(LayOut(moved, work.path(), &out), 0) << out;
  EXPECT_EQ(ReadWhole(work.path() + "/ZN4HELP.DTA"),
            ReadWhole(moved + "/share/rptsuite/ZN4HELP.DTA"));
}

TEST_F(InstallTest, WithoutItsHelpFileRptinstNamesTheInstalledOne) {
  ASSERT_TRUE(Install("/usr"));
  const std::string help = Root() + "/share/rptsuite/ZN4HELP.DTA";
  fs::remove(help);
  TempDir work;
  std::string out;
  EXPECT_EQ(LayOut(Root(), work.path(), &out), 2);
  EXPECT_NE(out.find(help), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(work.path() + "/INSTALL.DTA"));
}

// The build's date as date(1) prints it in UTC with format.
std::string BuildDate(const std::string& format) {
  std::string out;
  EXPECT_EQ(RunShell("TZ=UTC date -d @" RPT_SOURCE_DATE_EPOCH " " + Quoted(format), &out), 0);
  out.erase(out.find_last_not_of('\n') + 1);
  return out;
}

// Builds the package of this build into out as make package does; its path.
std::string BuildPackage(const TempDir& out) {
  std::string log;
  EXPECT_EQ(RunShell(Quoted(RPT_CPACK_COMMAND) + " --config " +
                         Quoted(BuildDir() + "/CPackConfig.cmake") + " -B " + Quoted(out.path()),
                     &log),
            0)
      << log;
  std::string arch;
  EXPECT_EQ(RunShell("dpkg --print-architecture", &arch), 0);
  arch.erase(arch.find_last_not_of('\n') + 1);
  const std::string deb = out.path() + "/rptsuite_" RPT_VERSION "_" + arch + ".deb";
  EXPECT_TRUE(fs::exists(deb)) << log;
  return deb;
}

// What make package builds: the same files, owned by root and all dated
// by the build, with the libraries the programs link as its dependencies.
TEST(Package, HoldsTheInstallationAndDependsOnTheProgramsLibraries) {
  TempDir out;
  const std::string deb = BuildPackage(out);
  ASSERT_TRUE(fs::exists(deb));

  std::string listing;
  ASSERT_EQ(RunShell("TZ=UTC dpkg-deb -c " + Quoted(deb), &listing), 0) << listing;
  const std::string stamp = BuildDate("+%Y-%m-%d %H:%M");
  std::istringstream lines(listing);
  std::set<std::string> files;
  std::string mode, owner, size, date, time, path;
  while (lines >> mode >> owner >> size >> date >> time >> path) {
    EXPECT_EQ(owner, "root/root") << path;
    EXPECT_EQ(date + " " + time, stamp) << path;
    if (mode[0] == 'd') continue;
    ASSERT_EQ(path.rfind("./usr/", 0), 0u) << path;
    path = path.substr(6);
    files.insert(path);
    EXPECT_EQ(mode, path.rfind("bin/", 0) == 0 ? "-rwxr-xr-x" : "-rw-r--r--") << path;
  }
  EXPECT_EQ(files, ExpectedFiles());

  std::string depends;
  ASSERT_EQ(RunShell("dpkg-deb -f " + Quoted(deb) + " Depends", &depends), 0);
  for (const char* lib : {"libc6", "libstdc++6", "libncursesw6"}) {
    EXPECT_NE(depends.find(lib), std::string::npos) << depends;
  }
}

// Debian's package checker finds nothing a distribution would send back:
// no error and no warning (its informational notes are not asked about).
TEST(Package, LintianFindsNoErrorAndNoWarning) {
  TempDir out;
  const std::string deb = BuildPackage(out);
  ASSERT_TRUE(fs::exists(deb));
  std::string report;
  EXPECT_EQ(RunShell("lintian --fail-on error,warning " + Quoted(deb), &report), 0) << report;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
  }
  // The description keeps to the width dpkg shows.
  std::string control;
  ASSERT_EQ(RunShell("dpkg-deb -f " + Quoted(deb) + " Description", &control), 0);
  std::istringstream description(control);
  while (std::getline(description, line)) EXPECT_LE(line.size(), 80u) << line;
}

// The programs as the release build links them: every hardening feature
// Debian asks for. The control-flow marking of the whole program is not
// asked of hardening-check, since Debian 12's own C library start files do
// not carry it; that the programs' own code has it is seen in main.
TEST(Hardening, EveryProgramHasDebiansHardeningFeatures) {
  if (!RPT_HARDENED) GTEST_SKIP() << "this build is not hardened (RPT_HARDEN is off)";
  for (const char* program : {"rptprog", "rptalign", "rptinst", "rptctl"}) {
    if (!Built(program)) continue;
    SCOPED_TRACE(program);
    const std::string path = BuildDir() + "/" + program;
    std::string report;
    EXPECT_EQ(RunShell("hardening-check --nocfprotection " + Quoted(path), &report), 0) << report;
    std::string main_code;
    ASSERT_EQ(RunShell("objdump -d --disassemble=main " + Quoted(path), &main_code), 0);
    size_t at = main_code.find("<main>:");
    ASSERT_NE(at, std::string::npos) << main_code;
    EXPECT_NE(main_code.find("endbr64", at), std::string::npos) << main_code;
    // No folder of the machine that built it.
    std::string paths;
    RunShell("strings -a " + Quoted(path) + " | grep -F " + Quoted(BuildDir()), &paths);
    EXPECT_EQ(paths, "");
  }
}

// Every page built, installed or not: man renders it at 80 columns without
// a warning of any kind groff knows, and it has the sections a technician
// looks for.
TEST(ManPages, EveryPageRendersWithoutWarningsAndHasItsSections) {
  std::vector<std::string> pages;
  for (const auto& e : fs::directory_iterator(BuildDir() + "/man")) {
    if (e.path().extension() == ".gz") pages.push_back(e.path().string());
  }
  EXPECT_EQ(pages.size(), 7u);
  const char* const sections[] = {"NAME", "DESCRIPTION", "EXAMPLE", "FILES", "EXIT STATUS",
                                  "DEVICE ACCESS", "SEE ALSO"};
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    std::string warnings;
    EXPECT_EQ(
        RunShell("MANWIDTH=80 man --warnings=w -l " + Quoted(page) + " 2>&1 >/dev/null", &warnings),
        0);
    EXPECT_EQ(warnings, "");
    std::string text;
    ASSERT_EQ(RunShell("MANWIDTH=80 man -l " + Quoted(page) + " 2>/dev/null", &text), 0);
    std::istringstream lines(text);
    std::set<std::string> headings;
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line[0] != ' ') headings.insert(line);
      // Columns, not bytes: box-drawing characters are three bytes each.
      size_t columns = 0;
      for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
      EXPECT_LE(columns, 80u) << line;
    }
    for (const char* s : sections) EXPECT_EQ(headings.count(s), 1u) << s;
    EXPECT_NE(text.find("dialout"), std::string::npos);
    EXPECT_EQ(text.find("pecification"), std::string::npos);
  }
}

// A page's footer carries the build's date, never the day it was built on,
// so that two builds of one commit give the same pages.
TEST(ManPages, CarryTheDateOfTheBuild) {
  const std::string page = ReadWhole(BuildDir() + "/man/rptprog.1");
  const size_t th = page.find("\n.TH ");
  ASSERT_NE(th, std::string::npos);
  const std::string line = page.substr(th + 1, page.find('\n', th + 1) - th - 1);
  EXPECT_NE(line.find("\"" + BuildDate("+%Y-%m-%d") + "\""), std::string::npos) << line;
}

// A completion case: the command line up to the cursor and the words a
// shell would offer, each as it would then stand on the line (a folder with
// its "/", an option that takes a value in its "--name=" form). bash, zsh
// and fish offer the same, being made from the same --help.
struct CompletionCase {
  const char* program;
  const char* line;
  std::vector<std::string> offered;
};

void PrintTo(const CompletionCase& c, std::ostream* os) { *os << "\"" << c.line << "\""; }

enum class Shell { kBash, kZsh, kFish };

// Starts an interactive zsh in a pseudo-terminal with the installed
// completion, lets compadd tell every match it is given, types the line and
// Tab, and then a key that prints what the line has become.
constexpr const char* kZshCapture = R"zsh(zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1='>'; setopt no_auto_list no_list_beep; fpath=($1 \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z 'compadd() {
  if (( ${@[(I)-[OAD]]} )); then builtin compadd "$@"; return; fi
  local -a hits; builtin compadd -O hits "$@"
  local h end=""; [[ " $* " == *" -"[a-zA-Z]#S=" "* || " $* " == *" -S = "* ]] && end="="
  for h in $hits; do
    if [[ " $* " == *" -"[a-zA-Z]#f[a-zA-Z]#" "* && -d $h ]]; then print -r -- "<hit>$IPREFIX$h/</hit>"
    else print -r -- "<hit>$IPREFIX$h$end</hit>"; fi
  done
  builtin compadd "$@"
}'
zpty -w z 'show-line() { print -r -- "<line>$BUFFER</line>" }; zle -N show-line; bindkey "^Xl" show-line'
zpty -w z "print -r -- '<re''ady>'"
zpty -r z out '*<ready>*'
zpty -n -w z "$2"$'\t\C-xl'
all=""
for i in {1..500}; do
  if zpty -r -t z chunk; then all+=$chunk; [[ $all == *"</line>"* ]] && break; else sleep 0.01; fi
done
print -r -- "$all" | grep -ao '<hit>[^<]*</hit>' | sed 's/<hit>//; s/<\/hit>//'
print -r -- "$all" | grep -ao '<line>[^<]*</line>' | sed 's/<line>/LINE /; s/<\/line>//'
zpty -d z
)zsh";

class CompletionTest : public InstallTest,
                       public ::testing::WithParamInterface<std::tuple<Shell, CompletionCase>> {
 protected:
  // What the shell offers for the line, in the folder cwd (a folder work/,
  // files work.UDT, work.toml and notes.txt); with *line set to what a lone
  // candidate turned the line into, where the shell tells it.
  std::set<std::string> Offered(Shell shell, const CompletionCase& c, const std::string& cwd,
                                std::string* line) {
    const std::string share = Root() + "/share";
    std::string script;
    std::string run;
    if (shell == Shell::kBash) {
      script = "source " + Quoted(share + "/bash-completion/completions/" + c.program) + "\n" +
               "COMP_WORDBREAKS=$' \\t\\n\"\\'><=;|&(:'\n" + "COMP_LINE=" + Quoted(c.line) +
               "\nCOMP_POINT=${#COMP_LINE}\n_rptsuite\n" +
               "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
      run = "bash";
    } else if (shell == Shell::kZsh) {
      script = kZshCapture;
      run = "zsh -f";
    } else {
      script = "source " + Quoted(share + "/fish/vendor_completions.d/" + c.program + ".fish") +
               "\ncomplete -C " + Quoted(c.line) + "\n";
      run = "fish --no-config";
    }
    const std::string path = scripts_.path() + "/complete.sh";
    std::ofstream(path) << script;
    std::string command = "cd " + Quoted(cwd) + " && " + run + " " + Quoted(path);
    if (shell == Shell::kZsh)
      command += " " + Quoted(share + "/zsh/vendor-completions") + " " + Quoted(c.line);
    std::string out;
    EXPECT_EQ(RunShell(command, &out), 0) << out;
    // bash replaces only what follows the word's last break character.
    std::string word = c.line;
    word = word.substr(word.rfind(' ') + 1);
    const std::string kept = word.substr(0, word.find_last_of("=:") + 1);
    std::set<std::string> offered;
    std::istringstream lines(out);
    std::string l;
    while (std::getline(lines, l)) {
      if (l.rfind("LINE ", 0) == 0) {
        *line = l.substr(5);
        continue;
      }
      if (l.empty()) continue;
      l = l.substr(0, l.find('\t'));  // fish's description
      offered.insert(shell == Shell::kBash ? kept + l : l);
    }
    return offered;
  }

  TempDir scripts_;
};

TEST_P(CompletionTest, OffersTheWordsThatFit) {
  const auto& [shell, c] = GetParam();
  if (!Built(c.program)) GTEST_SKIP() << c.program << " is not built";
  ASSERT_TRUE(Install("/usr"));
  TempDir cwd;
  fs::create_directory(cwd.path() + "/work");
  for (const char* f : {"work.UDT", "work.toml", "notes.txt"}) std::ofstream(cwd.path() + "/" + f);
  std::string line;
  std::set<std::string> want(c.offered.begin(), c.offered.end());
  EXPECT_EQ(Offered(shell, c, cwd.path(), &line), want);
  // zsh puts a lone candidate on the line: an option that takes a value
  // stands there in its "=" form.
  if (shell == Shell::kZsh && want.size() == 1 && want.begin()->back() == '=') {
    std::string l = c.line;
    EXPECT_EQ(line, l.substr(0, l.rfind(' ') + 1) + *want.begin());
  }
}

std::string CompletionCaseName(const ::testing::TestParamInfo<std::tuple<Shell, CompletionCase>>& p) {
  static const char* const kShells[] = {"bash", "zsh", "fish"};
  return std::string(kShells[static_cast<int>(std::get<0>(p.param))]) + "_" +
         std::to_string(p.index);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompletionTest,
    ::testing::Combine(
        ::testing::Values(Shell::kBash, Shell::kZsh, Shell::kFish),
        ::testing::Values(
            CompletionCase{"rptinst", "rptinst --po", {"--port="}},
            CompletionCase{"rptinst", "rptinst --port=C", {"--port=COM1", "--port=COM2"}},
            CompletionCase{"rptinst", "rptinst --port ", {"COM1", "COM2"}},
            CompletionCase{"rptinst", "rptinst --com1=virtual:ft",
                           {"--com1=virtual:ftdi", "--com1=virtual:ftdi-16ms"}},
            CompletionCase{"rptinst", "rptinst --ver", {"--verify=", "--version"}},
            CompletionCase{"rptinst", "rptinst --verify=o", {"--verify=on", "--verify=off"}},
            CompletionCase{"rptinst", "rptinst --ke", {"--keys="}},
            CompletionCase{"rptinst", "rptinst --history=", {"--history=off", "--history=work/"}},
            CompletionCase{"rptinst", "rptinst --fo", {"--force"}},
            CompletionCase{"rptinst", "rptinst --force wo", {"work/"}},
            CompletionCase{"rptinst", "rptinst --help-file=wo",
                           {"--help-file=work.UDT", "--help-file=work.toml", "--help-file=work/"}},
            CompletionCase{"rptctl", "rptctl pr", {"probe", "program"}},
            CompletionCase{"rptctl", "rptctl --po", {"--port="}},
            CompletionCase{"rptctl", "rptctl -C wo", {"work/"}},
            // Only the files a command takes.
            CompletionCase{"rptctl", "rptctl verify ", {"work.UDT", "work.toml", "work/"}},
            CompletionCase{"rptctl", "rptctl import wo", {"work.toml", "work/"}},
            CompletionCase{"rptctl", "rptctl trace ", {"work.UDT", "work.toml", "notes.txt", "work/"}},
            CompletionCase{"rptctl", "rptctl import --out", {"--output="}},
            CompletionCase{"rptctl", "rptctl import -o ", {"work.UDT", "work/"}},
            CompletionCase{"rptctl", "rptctl read --output=w",
                           {"--output=work.UDT", "--output=work.toml", "--output=work/"}},
            CompletionCase{"rptctl", "rptctl program --ye", {"--yes"}},
            CompletionCase{"rptctl", "rptctl program --d", {"--device=", "--devices=", "--dry-run"}},
            CompletionCase{"rptctl", "rptctl re", {"read", "restore"}},
            CompletionCase{"rptctl", "rptctl h", {"history"}},
            CompletionCase{"rptctl", "rptctl restore wo", {"work.UDT", "work.toml", "work/"}},
            CompletionCase{"rptctl", "rptctl history --j", {"--json"}},
            CompletionCase{"rptinst", "rptinst --backup=", {"--backup=on", "--backup=off"}},
            // Options before the command are good after it too.
            CompletionCase{"rptctl", "rptctl read --dev", {"--device=", "--devices="}},
            CompletionCase{"rptctl", "rptctl export --ag", {"--against="}},
            CompletionCase{"rptctl", "rptctl export --against wo", {"work.toml", "work/"}},
            CompletionCase{"rptctl", "rptctl import base.toml wo", {"work.toml", "work/"}},
            // The full-screen programs take --help and --version alone, and
            // nothing follows either of them.
            CompletionCase{"rptprog", "rptprog --", {"--help", "--version"}},
            CompletionCase{"rptalign", "rptalign --v", {"--version"}},
            CompletionCase{"rptprog", "rptprog --help ", {}},
            CompletionCase{"rptinst", "rptinst --version ", {}},
            CompletionCase{"rptprog", "rptprog wo", {}},
            CompletionCase{"rptalign", "rptalign ", {"--help", "--version"}})),
    CompletionCaseName);

}  // namespace
