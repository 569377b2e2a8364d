// How the command-line programs (rptinst, rptctl) end after --help or
// --version, which their parser reports as a parse error whose exit code
// is 0: the texts it would print are taken, the help's ending in a line end.
#ifndef PLATFORM_CLI_HELP_EXIT_H_
#define PLATFORM_CLI_HELP_EXIT_H_

#include <CLI/CLI.hpp>

#include <sstream>
#include <string>

struct HelpExitTexts {
  std::string out;  // for the standard output
  std::string err;  // for the error stream
};

// True when e asks the program to end well (--help, --version), with what
// to print in texts; false for a real parse error, texts untouched.
inline bool TakeHelpExit(const CLI::App& app, const CLI::ParseError& e, HelpExitTexts& texts) {
  if (e.get_exit_code() != 0) return false;
  std::ostringstream out;
  std::ostringstream err;
  app.exit(e, out, err);
  texts.out = out.str();
  if (!texts.out.empty() && texts.out.back() != '\n') texts.out += '\n';
  texts.err = err.str();
  return true;
}

#endif  // PLATFORM_CLI_HELP_EXIT_H_
