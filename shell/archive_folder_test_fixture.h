// For the tests of archive files, the file chooser's and rptprog's: a folder
// of the test's own that stands for drive C and the current directory, a
// scripted platform and a shell on the tables given, with helpers to lay out
// and look at files and to type at the chooser.
#ifndef SHELL_ARCHIVE_FOLDER_TEST_FIXTURE_H_
#define SHELL_ARCHIVE_FOLDER_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/test_platform.h"

struct ArchiveFolderTest : ::testing::Test {
  explicit ArchiveFolderTest(const ShellTables& tables) : sh{&tp.p, &tables, {}} {
    p.files.current_directory = dir;
    p.host.drives[2] = dir;  // C:
  }

  std::string HostPath(const std::string& name) const { return folder.Path(name); }
  void Put(const std::string& name, const std::string& bytes) const { folder.Put(name, bytes); }
  std::string Get(const std::string& name) const { return folder.Get(name); }
  bool Exists(const std::string& name) const { return folder.Exists(name); }
  // The names in the directory, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  void Keys(const std::vector<Key>& keys) {
    for (Key k : keys) tp.terminal.Press({k});
  }
  // A name typed and entered.
  void Name(std::string_view name) {
    tp.terminal.Type(name);
    tp.terminal.Press({kEnter});
  }
  // The alert as it stands from column 44 of row 5, wrapping onto row 6.
  std::string Alert(size_t len) const {
    std::string a = Text(p, 44, 5, 37) + Text(p, 1, 6, 80);
    return a.substr(0, len);
  }

  TempFolder folder{"rpt-archive"};
  std::string dir = folder.path;
  TestPlatform tp;
  Platform& p = tp.p;
  Shell sh;
};

#endif  // SHELL_ARCHIVE_FOLDER_TEST_FIXTURE_H_
