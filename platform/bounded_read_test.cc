/*
 * Runs ReadBoundedFile on real files in a temporary directory, then checks the words and the
 * Status made from outcomes built by hand. Each fixture test has a directory of its own, removed
 * with its contents at the end. The last two tests need no file and so no fixture.
 */
#include "platform/bounded_read.h"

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

struct BoundedReadTest : ::testing::Test {
  BoundedReadTest() {
    std::string tmpl = (fs::temp_directory_path() / "rpt-bounded-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer.
    dir = ::mkdtemp(tmpl.data());
  }
  ~BoundedReadTest() override { fs::remove_all(dir); }
  std::string Put(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes here, so the bytes are in the file before the path is returned.
    std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    return dir + "/" + name;
  }
  std::string dir;
};

TEST_F(BoundedReadTest, ARegularFileIsReadUpToTheBound) {
  struct Case {
    size_t size;
    size_t bound;
    BoundedReadStatus status;
    size_t kept;
  };
  // The bound itself still passes: 10 of 10 is kOk, 11 of 10 is kTooLarge with 10 kept. The last
  // case spans sixteen full chunks of 4096 bytes and one byte more.
  const Case cases[] = {
      {0, 10, BoundedReadStatus::kOk, 0},
      {9, 10, BoundedReadStatus::kOk, 9},
      {10, 10, BoundedReadStatus::kOk, 10},
      {11, 10, BoundedReadStatus::kTooLarge, 10},
      {100000, 65536, BoundedReadStatus::kTooLarge, 65536},
  };
  for (const Case& c : cases) {
    std::string bytes;
    // The letters repeat every 26 bytes and 4096 is no multiple of 26, so a lost or doubled chunk
    // would show.
    for (size_t i = 0; i < c.size; ++i) bytes += static_cast<char>('a' + i % 26);
    // The old content must be gone even when the file is empty.
    std::string out = "old";
    BoundedRead r = ReadBoundedFile(Put("F", bytes), c.bound, out);
    EXPECT_EQ(r.status, c.status) << c.size;
    EXPECT_EQ(out, bytes.substr(0, c.kept)) << c.size;
  }
}

TEST_F(BoundedReadTest, WhatIsNotARegularFileIsNeverReadNorWaitedFor) {
  std::string fifo = dir + "/FIFO";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir + "/DIR");
  fs::create_symlink("/dev/zero", dir + "/ZERO");
  // ZERO is a link, so the type that counts is that of its target.
  for (const std::string& path : {fifo, dir + "/DIR", dir + "/ZERO", std::string("/dev/null")}) {
    std::string out = "old";
    EXPECT_EQ(ReadBoundedFile(path, 1 << 20, out).status, BoundedReadStatus::kNotRegular) << path;
    EXPECT_EQ(out, "") << path;
  }
}

TEST_F(BoundedReadTest, AMissingFileAndALinkToARegularFile) {
  std::string out;
  BoundedRead missing = ReadBoundedFile(dir + "/NONE", 10, out);
  EXPECT_EQ(missing.status, BoundedReadStatus::kMissing);
  EXPECT_EQ(missing.error, ENOENT);
  fs::create_symlink(Put("REAL", "abc"), dir + "/LINK");
  EXPECT_EQ(ReadBoundedFile(dir + "/LINK", 10, out).status, BoundedReadStatus::kOk);
  EXPECT_EQ(out, "abc");
}

TEST(BoundedReadReason, NamesEachKindOfFailure) {
  // With the file type left at 0, the text names no kind.
  EXPECT_EQ(BoundedReadReason({BoundedReadStatus::kNotRegular, 0}, 5), "not a regular file");
  EXPECT_EQ(BoundedReadReason({BoundedReadStatus::kTooLarge, 0}, 5), "larger than 5 bytes");
  EXPECT_EQ(BoundedReadReason({BoundedReadStatus::kFailed, EACCES}, 5), "Permission denied");
  EXPECT_EQ(BoundedReadReason({BoundedReadStatus::kOk, 0}, 5), "");
}

// The same outcome as a result: its kind, and the reason in the same words.
TEST(BoundedReadReason, TheResultCarriesTheKindAndTheSameWords) {
  struct Case {
    BoundedRead read;
    StatusCode code;
  } cases[] = {
      {{BoundedReadStatus::kOk, 0}, StatusCode::kOk},
      {{BoundedReadStatus::kNotRegular, 0, S_IFIFO}, StatusCode::kNotRegular},
      {{BoundedReadStatus::kTooLarge, 0}, StatusCode::kTooLarge},
      {{BoundedReadStatus::kMissing, ENOENT}, StatusCode::kNotFound},
      {{BoundedReadStatus::kFailed, EACCES}, StatusCode::kDenied},
  };
  for (const Case& c : cases) {
    Status s = BoundedReadResult(c.read, 5);
    EXPECT_EQ(s.code(), c.code) << BoundedReadReason(c.read, 5);
    EXPECT_EQ(s.reason(), BoundedReadReason(c.read, 5));
    // The kinds that come without an errno must give 0 here.
    EXPECT_EQ(s.sys_errno(), c.read.error);
  }
}

}  // namespace
