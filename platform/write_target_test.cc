/*
 * Checks how ResolveWriteTarget turns a path into the file a save would write: a new one, one to
 * replace, a read-only one it refuses, or something that no file can replace. The fixture tests
 * lay real files, links and a fifo in a temporary folder, then read the status, path, mode and
 * refusal that come back. DirectoryOfPath is checked last, on plain strings.
 */
#include "platform/write_target.h"
#include "tests/harness/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct WriteTargetTest : ::testing::Test {
  // The mode is set by chmod after the file is made, because the umask cuts bits only at creation:
  // under a umask of 022 a file made with 0664 would come out as 0644.
  std::string Put(const std::string& name, mode_t mode = 0644) const {
    std::string path = dir + "/" + name;
    std::ofstream(path) << "x";
    ::chmod(path.c_str(), mode);
    return path;
  }
  TempFolder folder{"rpt-target"};
  // Declared after folder, since members are initialised in order and this one copies folder.path.
  std::string dir = folder.path;
};

TEST_F(WriteTargetTest, ANewFileTakesWhatTheUmaskLeaves) {
  for (mode_t mask : {022, 077, 002}) {
    // The umask belongs to the whole process, so the old one goes back right after the call. A
    // mask of 022 leaves 0644, 077 leaves 0600 and 002 leaves 0664.
    mode_t old = ::umask(mask);
    WriteTarget t = ResolveWriteTarget(dir + "/NEW.UDT");
    ::umask(old);
    EXPECT_EQ(t.status, WriteTargetStatus::kNew);
    EXPECT_EQ(t.path, dir + "/NEW.UDT");
    EXPECT_EQ(t.mode, 0666 & ~mask) << mask;
  }
}

TEST_F(WriteTargetTest, AReplacedFileKeepsItsModeAndAReadOnlyOneIsRefused) {
  WriteTarget shared = ResolveWriteTarget(Put("SHARED", 0664));
  EXPECT_EQ(shared.status, WriteTargetStatus::kReplace);
  EXPECT_EQ(shared.mode, 0664u);
  WriteTarget own = ResolveWriteTarget(Put("OWN", 0600));
  EXPECT_EQ(own.mode, 0600u);
  // Refused for root as well, whom the host would let write it.
  WriteTarget ro = ResolveWriteTarget(Put("RO", 0444));
  EXPECT_EQ(ro.status, WriteTargetStatus::kReadOnly);
  EXPECT_FALSE(WriteTargetUsable(ro));
  EXPECT_EQ(ro.refusal.code(), StatusCode::kDenied);
  EXPECT_EQ(ro.refusal.reason(), "read-only");
}

TEST_F(WriteTargetTest, LinksAreFollowedToTheFileTheyName) {
  fs::create_directory(dir + "/real");
  std::string file = Put("real/MEM", 0640);
  fs::create_symlink("real/MEM", dir + "/rel");       // relative to the link's directory
  fs::create_symlink(dir + "/rel", dir + "/chain");   // a link to a link
  fs::create_symlink("real/NEW", dir + "/dangling");  // names a file not made yet
  WriteTarget rel = ResolveWriteTarget(dir + "/rel");
  EXPECT_EQ(rel.status, WriteTargetStatus::kReplace);
  // Both sides are made canonical, so a link in the temporary folder's own path makes no
  // difference.
  EXPECT_EQ(fs::canonical(rel.path), fs::canonical(file));
  EXPECT_EQ(rel.mode, 0640u);
  EXPECT_EQ(fs::canonical(ResolveWriteTarget(dir + "/chain").path), fs::canonical(file));
  WriteTarget dangling = ResolveWriteTarget(dir + "/dangling");
  EXPECT_EQ(dangling.status, WriteTargetStatus::kNew);
  // Compared as text, because fs::canonical fails on a file that does not exist.
  EXPECT_EQ(dangling.path, dir + "/real/NEW");
  EXPECT_EQ(DirectoryOfPath(dangling.path), dir + "/real");
}

TEST_F(WriteTargetTest, WhatCannotBeReplacedByAFileIsNamed) {
  fs::create_directory(dir + "/sub");
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  // Each link names the other, so following them never reaches a file.
  fs::create_symlink("loop2", dir + "/loop1");
  fs::create_symlink("loop1", dir + "/loop2");
  Put("plain");
  struct Case {
    std::string path;
    WriteTargetStatus status;
    std::string reason;
  };
  const Case cases[] = {
      {dir + "/sub", WriteTargetStatus::kNotRegular, "not a regular file"},
      {dir + "/fifo", WriteTargetStatus::kNotRegular, "not a regular file"},
      {"/dev/null", WriteTargetStatus::kNotRegular, "not a regular file"},
      {dir + "/loop1", WriteTargetStatus::kFailed, "Too many levels of symbolic links"},
      {dir + "/plain/under", WriteTargetStatus::kFailed, "Not a directory"},
  };
  for (const Case& c : cases) {
    WriteTarget t = ResolveWriteTarget(c.path);
    EXPECT_EQ(t.status, c.status) << c.path;
    EXPECT_EQ(t.refusal.reason(), c.reason) << c.path;
  }
}

TEST(DirectoryOfPath, TheDirectoryAFileLiesIn) {
  EXPECT_EQ(DirectoryOfPath("NAME.UDT"), ".");
  EXPECT_EQ(DirectoryOfPath("/NAME"), "/");
  EXPECT_EQ(DirectoryOfPath("a/b/NAME"), "a/b");
}

}  // namespace
