// The shell completion as the package installs it: bash, zsh and fish,
// run on the installed scripts, offer the same words, made from the same
// --help.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/install_e2e_fixture.h"
#include "tests/e2e/pty_terminal.h"

namespace {

using namespace install_e2e;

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
