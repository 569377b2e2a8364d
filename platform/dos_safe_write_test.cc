/*
 * Checks safe saves on real files: one that succeeds, one whose rename fails and one into a
 * directory that does not exist. File names are compared as well as contents, since a temporary
 * left behind would show only in the directory's list.
 */
#include "platform/dos_safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files_test_fixture.h"

namespace {

namespace fs = std::filesystem;

// A file of the temporary's own name may be another program's save under
// way: each save writes a temporary of its own and touches no other.
TEST_F(FilesTest, ASafeWriteReplacesTheTargetThroughATemporaryOfItsOwn) {
  Put("A.UDT", "old contents");
  Put("A.TMP", "another save under way");
  // Sorted, because directory_iterator gives its entries in no fixed order.
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  };
  DosWriteFileSafely(files, host, "A.UDT", "A.TMP", std::vector<uint8_t>{'n', 'e', 'w'});
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  EXPECT_EQ(Get("A.UDT"), "new");
  EXPECT_EQ(Get("A.TMP"), "another save under way");
  EXPECT_EQ(names(), (std::vector<std::string>{"A.TMP", "A.UDT"}));

  // EIO has no row in the errno table, so the code is kIoUnknown. The target keeps "new" from the
  // first save, and the unchanged list of names shows that the failed save's temporary is gone.
  files.faults.rename_errno = EIO;
  DosWriteFileSafely(files, host, "A.UDT", "A.TMP", std::vector<uint8_t>{'b'});
  EXPECT_EQ(TakeIoResult(files), kIoUnknown);
  EXPECT_EQ(Get("A.UDT"), "new");
  EXPECT_EQ(names(), (std::vector<std::string>{"A.TMP", "A.UDT"}));
}

TEST_F(FilesTest, ASafeWriteIntoAMissingDirectoryIsPathNotFound) {
  DosWriteFileSafely(files, host, "NODIR\\A.UDT", "NODIR\\A.TMP", std::vector<uint8_t>{'x'});
  EXPECT_EQ(TakeIoResult(files), kIoPathNotFound);
}

}  // namespace
