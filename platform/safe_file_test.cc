#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct SafeFileTest : ::testing::Test {
  SafeFileTest() {
    std::string tmpl = (fs::temp_directory_path() / "rpt-safe-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
  }
  ~SafeFileTest() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return dir + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t Files() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
  }
  SafeWrite Unique(const std::string& name) const {
    SafeWrite w;
    w.target = Path(name);
    w.temp = Path(name) + ".XXXXXX";
    w.unique_temp = true;
    return w;
  }

  const std::vector<uint8_t> fresh{'n', 'e', 'w'};
  std::string dir;
};

TEST_F(SafeFileTest, TheTargetIsReplacedAndNoTemporaryStays) {
  Put("A", "old contents");
  SafeWrite w = Unique("A");
  w.mode = 0644;
  ASSERT_TRUE(WriteFileSafely(w, fresh));
  EXPECT_EQ(Get("A"), "new");
  EXPECT_EQ(Files(), 1u);
  EXPECT_EQ(fs::status(Path("A")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

// Every failing step keeps the old file, removes the temporary and names
// itself with its own errno.
TEST_F(SafeFileTest, EveryFailingStepKeepsTheOldFile) {
  int64_t none_left = 0;
  struct Case {
    const char* name;
    SafeWriteFaults faults;
    SafeWriteStep step;
    int error;
  } cases[] = {
      {"create", {.create_errno = EACCES}, SafeWriteStep::kCreate, EACCES},
      {"full disk", {.space_left = &none_left}, SafeWriteStep::kWrite, ENOSPC},
      {"flush", {.sync_errno = EIO}, SafeWriteStep::kSync, EIO},
      {"close", {.close_errno = EIO}, SafeWriteStep::kClose, EIO},
      {"rename", {.rename_errno = EXDEV}, SafeWriteStep::kRename, EXDEV},
  };
  for (const Case& c : cases) {
    Put("A", "old");
    SafeWrite w = Unique("A");
    w.faults = c.faults;
    EXPECT_FALSE(WriteFileSafely(w, fresh)) << c.name;
    EXPECT_EQ(w.failed, c.step) << c.name;
    EXPECT_EQ(w.error, c.error) << c.name;
    EXPECT_EQ(Get("A"), "old") << c.name;
    EXPECT_EQ(Files(), 1u) << c.name;
  }
}

TEST_F(SafeFileTest, ADirectoryThatCannotBeFlushedHasStillBeenReplaced) {
  // Reporting it would make a save throw away the file it just wrote.
  Put("A", "old");
  SafeWrite w = Unique("A");
  w.faults.dir_sync_errno = EIO;
  EXPECT_TRUE(WriteFileSafely(w, fresh));
  EXPECT_EQ(Get("A"), "new");
}

TEST_F(SafeFileTest, AGivenTemporaryNameThatIsTakenIsRefused) {
  fs::create_symlink(Path("elsewhere"), Path("A.TMP"));
  SafeWrite w;
  w.target = Path("A");
  w.temp = Path("A.TMP");
  EXPECT_FALSE(WriteFileSafely(w, fresh));
  EXPECT_EQ(w.failed, SafeWriteStep::kCreate);
  EXPECT_EQ(w.error, EEXIST);
  EXPECT_FALSE(fs::exists(Path("elsewhere")));
  EXPECT_TRUE(fs::is_symlink(Path("A.TMP")));  // not ours to remove
}

TEST_F(SafeFileTest, APreparedTemporaryCanBeAbandoned) {
  Put("A", "old");
  SafeWrite w = Unique("A");
  ASSERT_TRUE(PrepareSafeWrite(w, fresh));
  EXPECT_EQ(Files(), 2u);
  EXPECT_EQ(Get(fs::path(w.temp).filename()), "new");
  AbandonSafeWrite(w);
  EXPECT_EQ(Files(), 1u);
  EXPECT_FALSE(CommitSafeWrite(w));
  EXPECT_EQ(Get("A"), "old");
}

TEST_F(SafeFileTest, WriteAllCountsWhatWentOut) {
  int fd = ::open(Path("W").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> big(1 << 20, 0x5A);
  size_t written = 0;
  EXPECT_TRUE(WriteAll(fd, big, &written));
  EXPECT_EQ(written, big.size());
  ::close(fd);
  EXPECT_EQ(fs::file_size(Path("W")), big.size());
  EXPECT_FALSE(WriteAll(-1, big, &written));
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(written, 0u);
}

}  // namespace
