/*
 * Decides from the arguments and the two standard streams whether the program may go on. All
 * arguments are looked up before one is obeyed, so an unknown word gives status 2 even after
 * --help, and among known words the first one wins. The terminal is checked only when there are no
 * arguments, so help and version also work into a pipe.
 */
#include "shell/program_start.h"

#include <unistd.h>

#include <array>
#include <string>

#include "console/terminal_required.h"

#ifndef RPT_VERSION
#define RPT_VERSION "unknown"
#endif

namespace {

enum class StartWord : uint8_t { kHelp, kVersion };

struct WordDef {
  std::string_view word;
  StartWord what;
};

constexpr std::array<WordDef, 2> kWords = {{
    {"--help", StartWord::kHelp},
    {"--version", StartWord::kVersion},
}};

// An argument quoted in the usage line: visible bytes only, and short
// enough for the line to fit 80 columns.
std::string Shown(std::string_view arg) {
  constexpr size_t kMaxShown = 24;
  std::string out;
  for (char c : arg.substr(0, kMaxShown)) {
    auto u = static_cast<unsigned char>(c);
    // Going through unsigned char makes bytes from 0x80 up compare as large values, not negative
    // ones, so they become '?' like control bytes.
    out += u >= 0x20 && u < 0x7F ? c : '?';
  }
  // An argument of 30 characters shows its first 24 and then the dots.
  if (arg.size() > kMaxShown) out += "...";
  return out;
}

const WordDef* Find(std::string_view arg) {
  for (const WordDef& w : kWords) {
    if (w.word == arg) return &w;
  }
  return nullptr;
}

}  // namespace

int CheckProgramStart(const ProgramStartTexts& texts, int argc, const char* const* argv,
                      std::FILE* out, std::FILE* err) {
  // A string_view need not end in a null byte, which %s relies on, so the name is copied; the
  // about text is printed by its length instead.
  const std::string name(texts.name);
  const WordDef* first = nullptr;
  for (int i = 1; i < argc; ++i) {
    const WordDef* w = Find(argv[i]);
    if (w == nullptr) {
      std::fprintf(err, "%s: unknown argument \"%s\"; usage: %s [--help | --version]\n",
                   name.c_str(), Shown(argv[i]).c_str(), name.c_str());
      return 2;
    }
    if (first == nullptr) first = w;
  }
  if (first != nullptr && first->what == StartWord::kVersion) {
    std::fprintf(out, "%s %s\n", name.c_str(), RPT_VERSION);
    return 0;
  }
  if (first != nullptr) {
    std::fprintf(out,
                 "Usage: %s [--help | --version]\n\n%.*s\n"
                 "Options:\n"
                 "  --help     show this help and exit\n"
                 "  --version  show the version and exit\n\n"
                 "See %s(1) and HOST.INI(5).\n",
                 name.c_str(), static_cast<int>(texts.about.size()), texts.about.data(),
                 name.c_str());
    return 0;
  }
  // Both checks run before the loop starts, but only the first problem is printed, standard input
  // before standard output.
  for (const std::string& problem : {TerminalInputProblem(STDIN_FILENO, texts.name),
                                     TerminalOutputProblem(STDOUT_FILENO, texts.name)}) {
    if (!problem.empty()) {
      std::fprintf(err, "%s\n", problem.c_str());
      return 1;
    }
  }
  return -1;
}
