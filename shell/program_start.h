// How both full-screen programs start, before the screen is touched: they
// take no argument but --help and --version, and they need a terminal on
// standard input (their keys) and on standard output (their screen). With a
// file or a pipe on either, no key would ever come or the screen would land
// in the file, so such a start is refused.
#ifndef SHELL_PROGRAM_START_H_
#define SHELL_PROGRAM_START_H_

#include <cstdio>
#include <string_view>

struct ProgramStartTexts {
  std::string_view name;   // "rptprog"
  std::string_view about;  // what --help says the program is, whole lines
};

// -1: go on and start the screen. Otherwise the exit status, after what was
// printed: 0 after --help or --version (on out), 2 after the one-line usage
// for any other argument, 1 without a terminal (both on err).
int CheckProgramStart(const ProgramStartTexts& texts, int argc, const char* const* argv,
                      std::FILE* out = stdout, std::FILE* err = stderr);

#endif  // SHELL_PROGRAM_START_H_
