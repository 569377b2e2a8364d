/*
 * Finds the built program, starts commands with their output caught, and answers questions about
 * what a run left on disk or on the emulated screen. The two screen checks look once and do not
 * wait, so callers repeat them through WaitUntil. Both compare exact text at fixed places, so a
 * change to the menu's wording or layout has to be made here too.
 */
#include "tests/e2e/rptprog_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef RPT_DEFAULT_BUILD_DIR
#define RPT_DEFAULT_BUILD_DIR "build"
#endif

std::string BuildDir() {
  const char* dir = std::getenv("RPT_BUILD_DIR");
  // A variable that is set but empty counts as unset.
  return dir != nullptr && *dir != '\0' ? dir : RPT_DEFAULT_BUILD_DIR;
}

std::string RptprogPath() { return BuildDir() + "/rptprog"; }

pid_t StartWithErrorPipe(std::vector<std::string> words, const std::string& out_path, int& err) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  ::close(fds[1]);
  err = fds[0];
  return pid;
}

std::vector<std::string> HistoryRecords(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  // With ec, a missing history folder gives an empty list instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(dir + "/history", ec)) {
    if (e.path().extension() == ".UDT") out.push_back(e.path().filename());
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool MainMenuShown(const PtyTerminal& t) {
  return t.Text(3, 2, 17) == "KESTRANE Varnello" &&
         t.Text(23, 19, 30) == "F10 - EXIT/Return To Main Menu" &&
         t.Text(1, 24, 80) ==
             "          VIEW    SAVE    PROG                                          TO MAIN ";
}

bool ExitPromptShown(const PtyTerminal& t) {
  return t.Text(42, 5, 37) == "      F2-EXIT      F10-ABORT EXIT    ";
}
