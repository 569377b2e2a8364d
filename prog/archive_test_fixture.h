// Test fixture of the archive file tests: a temporary directory of its own
// that stands for drive C and the current directory, a scripted platform and
// rptprog's shell tables, with helpers to lay out and look at files.
#ifndef PROG_ARCHIVE_TEST_FIXTURE_H_
#define PROG_ARCHIVE_TEST_FIXTURE_H_

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/archive_record.h"
#include "prog/programmer_tables.h"
#include "shell/messages.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/test_platform.h"

struct ArchiveFilesTest : ::testing::Test {
  ArchiveFilesTest() {
    p.files.current_directory = dir;
    p.host.drives[2] = dir;  // C:
  }

  std::string HostPath(const std::string& name) const { return dir + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(HostPath(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(HostPath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(HostPath(name)); }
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

  // The bytes of an archive file whose image bytes count up and whose
  // description is the given text.
  static std::string ArchiveFileBytes(std::string_view description, uint8_t seed = 0) {
    ArchiveRecord rec;
    for (size_t i = 0; i < kImageSize; ++i) rec.image.bytes[i] = static_cast<uint8_t>(i * 7 + seed);
    SetSystemDescription(rec, description);
    ArchiveBytes b{};
    EncodeArchiveRecord(rec, b);
    return std::string(b.begin(), b.end());
  }

  TempFolder folder{"rpt-archive"};
  std::string dir = folder.path;
  TestPlatform tp;
  Platform& p = tp.p;
  Shell sh{&tp.p, &kProgrammerTables, {}};
};

#endif  // PROG_ARCHIVE_TEST_FIXTURE_H_
