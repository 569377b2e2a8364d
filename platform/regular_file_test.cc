/*
 * Opens real directory entries through OpenRegularFile and compares the descriptor, the refused
 * kind and the status with a table of expectations. The fixture makes a scratch directory for the
 * test and deletes it afterwards. A second test pins the wording of NotRegularText, which the
 * first relies on as the reason of a refusal.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct RegularFileTest : ::testing::Test {
  RegularFileTest() {
    std::string tmpl = (fs::temp_directory_path() / "rpt-regular-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so tmpl has to be mutable; dir keeps a copy
    // that outlives it.
    dir = ::mkdtemp(tmpl.data());
  }
  ~RegularFileTest() override { fs::remove_all(dir); }
  std::string dir;
};

TEST_F(RegularFileTest, OnlyARegularFileIsKeptAndTheRestIsNamedByKind) {
  std::ofstream(dir + "/file") << "x";
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
  // The relative text "fifo" is resolved from the link's own directory, not from the working
  // directory.
  fs::create_symlink("fifo", dir + "/link");
  struct Case {
    std::string path;
    int flags;
    mode_t refused;  // 0: opened
    // The open's own errno. A refused kind carries none, so refused and error are both 0 only
    // where a descriptor is expected.
    int error;
  } cases[] = {
      {dir + "/file", O_RDONLY, 0, 0},
      {dir + "/new", O_WRONLY | O_CREAT | O_APPEND, 0, 0},
      // Neither end of a FIFO waits for the other.
      {dir + "/fifo", O_RDONLY, S_IFIFO, 0},
      {dir + "/fifo", O_WRONLY | O_CREAT | O_APPEND, S_IFIFO, 0},
      {dir + "/link", O_RDWR, S_IFIFO, 0},
      {"/dev/null", O_WRONLY, S_IFCHR, 0},
      {dir, O_RDONLY, S_IFDIR, 0},
      {dir + "/missing", O_RDONLY, 0, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RegularFile f = OpenRegularFile(c.path, c.flags);
    EXPECT_EQ(f.not_regular, c.refused);
    EXPECT_EQ(f.status.sys_errno(), c.error);
    EXPECT_EQ(f.status.ok(), c.refused == 0 && c.error == 0);
    if (c.refused != 0) {
      EXPECT_EQ(f.status.code(), StatusCode::kNotRegular);
      EXPECT_EQ(f.status.reason(), NotRegularText(c.refused));
    }
    EXPECT_EQ(f.fd >= 0, c.refused == 0 && c.error == 0);
    if (f.fd >= 0) {
      // No row passes O_CLOEXEC, so the flag can only come from OpenRegularFile.
      EXPECT_NE(::fcntl(f.fd, F_GETFD) & FD_CLOEXEC, 0);
      ::close(f.fd);
    }
  }
}

TEST(NotRegularText, NamesTheKind) {
  EXPECT_EQ(NotRegularText(S_IFIFO), "not a regular file (a FIFO)");
  // The permission bits must be masked off before the lookup: S_IFCHR | 0666 is still a character
  // device.
  EXPECT_EQ(NotRegularText(S_IFCHR | 0666), "not a regular file (a character device)");
  EXPECT_EQ(NotRegularText(S_IFBLK), "not a regular file (a block device)");
  EXPECT_EQ(NotRegularText(S_IFDIR), "not a regular file (a directory)");
  EXPECT_EQ(NotRegularText(S_IFSOCK), "not a regular file (a socket)");
}

}  // namespace
