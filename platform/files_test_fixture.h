// The folder every test of the file layer works in, standing for the
// programs' current directory, and small helpers to put and get its files.
#ifndef PLATFORM_FILES_TEST_FIXTURE_H_
#define PLATFORM_FILES_TEST_FIXTURE_H_

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host_config.h"
#include "tests/harness/temp_folder.h"

// Every test works in a folder of its own, which stands for the current
// directory of the programs.
struct FilesTest : ::testing::Test {
  FilesTest() {
    files.current_directory = dir;
  }

  std::string Path(const std::string& name) const { return dir + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Lines(const std::string& content) {
    Put("T.TXT", content);
    DosFile f;
    DosBind(files, host, f, "T.TXT");
    DosOpenText(files, f);
    std::vector<std::string> out;
    std::string line;
    while (DosReadLine(files, f, line)) out.push_back(line);
    DosClose(files, f);
    EXPECT_EQ(TakeIoResult(files), kIoOk);
    return out;
  }

  TempFolder temp{"rpt-files"};
  std::string dir = temp.path;
  FileSystem files;
  HostConfig host;
};

#endif  // PLATFORM_FILES_TEST_FIXTURE_H_
