// The installation as a package lays it out, for its end-to-end tests: this
// build installed by `cmake --install` into a fresh DESTDIR, and the shell
// commands that look at it.
#ifndef TESTS_E2E_INSTALL_E2E_FIXTURE_H_
#define TESTS_E2E_INSTALL_E2E_FIXTURE_H_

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

namespace install_e2e {

namespace fs = std::filesystem;

inline std::string Quoted(const std::string& s) {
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
inline int RunShell(const std::string& command, std::string* output) {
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

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Line n (from 0) of a DOS text file, without its line end.
inline std::string LineOf(const std::string& path, int n) {
  std::istringstream in(ReadWhole(path));
  std::string line;
  for (int i = 0; i <= n && std::getline(in, line); ++i) {
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

inline bool Built(const std::string& program) { return fs::exists(BuildDir() + "/" + program); }

// The files an installation holds, relative to its prefix.
inline std::set<std::string> ExpectedFiles() {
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

}  // namespace install_e2e

#endif  // TESTS_E2E_INSTALL_E2E_FIXTURE_H_
