// What the end-to-end tests and the benchmarks share about rptprog: where
// the build put it, a fresh working directory for each run, and how to tell
// that its main menu is on the screen.
#ifndef TESTS_E2E_RPTPROG_SESSION_H_
#define TESTS_E2E_RPTPROG_SESSION_H_

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/e2e/pty_terminal.h"
#include "tests/harness/temp_folder.h"

// The build directory: RPT_BUILD_DIR when set (ctest sets it), else the one
// this harness was built in.
std::string BuildDir();
std::string RptprogPath();

// A new empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
class TempDir {
 public:
  const std::string& path() const { return folder_.path; }

 private:
  TempFolder folder_{"rpt-e2e"};
};

// Starts words[0] with the arguments words, its standard input /dev/null,
// its standard output into the file out_path and its error output into a
// pipe, whose reading end comes back in err. The process's id.
pid_t StartWithErrorPipe(std::vector<std::string> words, const std::string& out_path, int& err);

// The codeplug records (*.UDT) of the history folder under dir, by name.
std::vector<std::string> HistoryRecords(const std::string& dir);

// The Repeater Parameter Menu is drawn: header, last menu line, key bar.
bool MainMenuShown(const PtyTerminal& t);
// The exit confirmation stands in the header.
bool ExitPromptShown(const PtyTerminal& t);

// Generous: sanitizer builds start slowly.
constexpr int kScreenTimeoutMs = 10000;

#endif  // TESTS_E2E_RPTPROG_SESSION_H_
