/*
 * Runs the safe write against real files in a scratch directory and checks what is left there: the
 * target's bytes, mode and owner, and the number of entries, which gives away a forgotten
 * temporary. Failures the host would rarely produce are injected through SafeWriteFaults, whose
 * before_rename hook also plays a second program saving between the preparation and the commit.
 * Most tests go through WriteFileSafely; one splits it into its steps to abandon a prepared write.
 * The tests that need another user's file run only as root.
 */
#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Ids nobody on a test machine is likely to have.
constexpr uid_t kOwner = 4321;
constexpr gid_t kGroup = 4322;
constexpr uid_t kNobody = 65534;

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
  // Counts directories and links as well as files, so a temporary left behind raises the number by
  // one.
  size_t Files() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
  }
  // Preparing the write replaces the X's in w.temp with the real name, so a SafeWrite made here
  // serves for one write; a second preparation would find no template and fail with EINVAL.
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
  // An explicit mode takes precedence over the replaced file's own, and is set with fchmod, so the
  // umask does not alter it.
  w.mode = 0644;
  ASSERT_TRUE(WriteFileSafely(w, fresh).ok());
  EXPECT_EQ(Get("A"), "new");
  EXPECT_EQ(Files(), 1u);
  EXPECT_EQ(fs::status(Path("A")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

// Every failing step keeps the old file, removes the temporary and names
// itself with its own errno.
TEST_F(SafeFileTest, EveryFailingStepKeepsTheOldFile) {
  // With 0 bytes left, WriteLimited cuts the three bytes of fresh down to none, writes that
  // successfully, and then reports ENOSPC because 0 is less than 3. The count stays 0.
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
    // Puts the same starting point back for each row, so that a row is judged on its own outcome.
    Put("A", "old");
    SafeWrite w = Unique("A");
    w.faults = c.faults;
    EXPECT_FALSE(WriteFileSafely(w, fresh).ok()) << c.name;
    EXPECT_EQ(w.failed, c.step) << c.name;
    EXPECT_EQ(w.status.sys_errno(), c.error) << c.name;
    EXPECT_EQ(w.status.reason(), std::strerror(c.error)) << c.name;
    EXPECT_EQ(Get("A"), "old") << c.name;
    EXPECT_EQ(Files(), 1u) << c.name;
  }
}

// A target that may not be written is refused before anything is made,
// with the words a message gives for it.
TEST_F(SafeFileTest, ATargetThatMayNotBeWrittenIsRefusedWithItsReason) {
  Put("R", "old");
  ASSERT_EQ(::chmod(Path("R").c_str(), 0444), 0);
  fs::create_directory(Path("D"));
  struct Case {
    const char* name;
    StatusCode code;
    const char* reason;
  } cases[] = {
      {"R", StatusCode::kDenied, "read-only"},
      {"D", StatusCode::kNotRegular, "not a regular file"},
  };
  for (const Case& c : cases) {
    SafeWrite w = Unique(c.name);
    EXPECT_FALSE(WriteFileSafely(w, fresh).ok()) << c.name;
    EXPECT_EQ(w.failed, SafeWriteStep::kTarget) << c.name;
    EXPECT_EQ(w.status.code(), c.code) << c.name;
    EXPECT_EQ(w.status.reason(), c.reason) << c.name;
  }
  EXPECT_EQ(Get("R"), "old");
  // The two entries are R and D themselves: the refusal comes from ChooseDestination, before
  // CreateTemp runs.
  EXPECT_EQ(Files(), 2u);
}

TEST_F(SafeFileTest, ADirectoryThatCannotBeFlushedHasStillBeenReplaced) {
  // Reporting it would make a save throw away the file it just wrote.
  Put("A", "old");
  SafeWrite w = Unique("A");
  // This fault only makes the commit skip the directory's flush. By then the rename has happened,
  // so the status stays ok.
  w.faults.dir_sync_errno = EIO;
  EXPECT_TRUE(WriteFileSafely(w, fresh).ok());
  EXPECT_EQ(Get("A"), "new");
}

TEST_F(SafeFileTest, AGivenTemporaryNameThatIsTakenIsRefused) {
  // The link dangles on purpose: O_EXCL refuses a link even when it points nowhere, whereas a
  // plain O_CREAT would follow it and create "elsewhere".
  fs::create_symlink(Path("elsewhere"), Path("A.TMP"));
  SafeWrite w;
  w.target = Path("A");
  w.temp = Path("A.TMP");
  EXPECT_FALSE(WriteFileSafely(w, fresh).ok());
  EXPECT_EQ(w.failed, SafeWriteStep::kCreate);
  EXPECT_EQ(w.status.code(), StatusCode::kExists);
  EXPECT_EQ(w.status.sys_errno(), EEXIST);
  EXPECT_FALSE(fs::exists(Path("elsewhere")));
  EXPECT_TRUE(fs::is_symlink(Path("A.TMP")));  // not ours to remove
}

TEST_F(SafeFileTest, APreparedTemporaryCanBeAbandoned) {
  Put("A", "old");
  SafeWrite w = Unique("A");
  ASSERT_TRUE(PrepareSafeWrite(w, fresh).ok());
  EXPECT_EQ(Files(), 2u);
  // w.temp now holds the name mkostemps chose, no longer the template.
  EXPECT_EQ(Get(fs::path(w.temp).filename()), "new");
  AbandonSafeWrite(w);
  EXPECT_EQ(Files(), 1u);
  // Abandoning clears temp_written but leaves the status ok, so the commit has to turn this into a
  // failure itself: ENOENT at the rename step, with the target untouched.
  EXPECT_FALSE(CommitSafeWrite(w).ok());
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
  // The count is stored on failure too, so the 1 MiB left in written by the call before is
  // overwritten with 0.
  EXPECT_FALSE(WriteAll(-1, big, &written));
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(written, 0u);
}

// A yes to the overwrite question is for the file that stood there: the
// commit replaces that file, and leaves any other that took its place.
TEST_F(SafeFileTest, AReplaceOnlyWriteReplacesTheAgreedFileAndNoOther) {
  Put("A", "asked about");
  // The identity must be taken before the write starts, as it records the device, inode, size and
  // modification time that the commit compares. It is held by pointer and so must outlive the
  // write.
  const FileIdentity agreed = FileIdentityOf(Path("A"));
  SafeWrite same = Unique("A");
  same.replace_only = &agreed;
  ASSERT_TRUE(WriteFileSafely(same, fresh).ok());
  EXPECT_EQ(Get("A"), "new");
  EXPECT_EQ(Files(), 1u);

  Put("B", "asked about");
  const FileIdentity asked = FileIdentityOf(Path("B"));
  SafeWrite other = Unique("B");
  other.replace_only = &asked;
  // Runs when the temporary of "other" is complete but not yet renamed. The nested save gives B a
  // new inode and a size of 1 instead of 11, so the file found at the commit no longer matches
  // "asked" and is kept.
  other.faults.before_rename = [&] {
    SafeWrite theirs = Unique("B");  // another program's save: a new file
    ASSERT_TRUE(WriteFileSafely(theirs, std::vector<uint8_t>{'t'}).ok());
  };
  EXPECT_FALSE(WriteFileSafely(other, fresh).ok());
  EXPECT_EQ(other.status.code(), StatusCode::kExists);
  EXPECT_EQ(Get("B"), "t");
  // An EEXIST from a replace_only commit keeps the temporary for another try, so the caller has to
  // abandon it. Until then the directory holds three entries: A, B and the temporary.
  AbandonSafeWrite(other);
  EXPECT_EQ(Files(), 2u);

  // Gone meanwhile: the name is taken new, as nothing is lost.
  SafeWrite gone = Unique("C");
  // Made-up values for a file that was present once. Nothing stands at C, so the exchange fails
  // with ENOENT and the commit falls back to RenameNoReplace without comparing them.
  const FileIdentity was{true, 1, 2, 3, 4};
  gone.replace_only = &was;
  ASSERT_TRUE(WriteFileSafely(gone, fresh).ok());
  EXPECT_EQ(Get("C"), "new");
}

// Root saving into a technician's folder leaves the technician's file
// theirs; the set-user-ID bit, which a change of owner clears, stays.
TEST_F(SafeFileTest, RootReplacingAnothersFileGivesItBackToItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make a file another user's";
  Put("A.UDT", "old");
  ASSERT_EQ(::chown(Path("A.UDT").c_str(), kOwner, kGroup), 0);
  ASSERT_EQ(::chmod(Path("A.UDT").c_str(), 04750), 0);
  SafeWrite w = Unique("A.UDT");
  ASSERT_TRUE(WriteFileSafely(w, fresh).ok()) << w.status.reason();
  EXPECT_EQ(Get("A.UDT"), "new");
  struct stat st {};
  ASSERT_EQ(::stat(Path("A.UDT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kOwner);
  EXPECT_EQ(st.st_gid, kGroup);
  // 04750 is the set-user-ID bit plus 0750. It survives because PrepareSafeWrite calls fchown
  // before fchmod; the other way round the file would end up 0750.
  EXPECT_EQ(st.st_mode & 07777, 04750u);
  EXPECT_EQ(Files(), 1u);
}

// A user who may write another's file but not give it back: the file is
// left as it was, and the refusal says whose it is.
TEST_F(SafeFileTest, AWriterThatCannotKeepTheOwnerLeavesTheFileAndSaysWhoseItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make a file another user's";
  // mkdtemp creates the directory with mode 0700, in which the unprivileged child could not create
  // its temporary.
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  Put("B.UDT", "theirs");
  ASSERT_EQ(::chown(Path("B.UDT").c_str(), kOwner, kGroup), 0);
  // Writable by everyone, so that the write gets past the read-only check and fails at the owner
  // step instead.
  ASSERT_EQ(::chmod(Path("B.UDT").c_str(), 0666), 0);
  // The block runs in a child process, so the test itself stays root. The group is dropped first,
  // because after setuid the child may no longer change it. Exit code 0 means the write was
  // refused, 1 that it went through, 2 that the ids could not be dropped. The pattern is matched
  // against stderr, and shows bare numbers because ids without an account are printed as such.
  EXPECT_EXIT(
      {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(2);
        SafeWrite w = Unique("B.UDT");
        bool written = WriteFileSafely(w, fresh).ok();
        std::fprintf(stderr, "%s\n", w.status.reason().c_str());
        std::_Exit(written ? 1 : 0);
      },
      testing::ExitedWithCode(0), "owned by 4321 \\(group 4322\\), who would lose it");
  EXPECT_EQ(Get("B.UDT"), "theirs");
  struct stat st {};
  ASSERT_EQ(::stat(Path("B.UDT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kOwner);
  EXPECT_EQ(Files(), 1u);
}

TEST_F(SafeFileTest, AnOwnFileIsReplacedAsItWas) {
  Put("C.UDT", "old");
  // An unusual mode, so that a match proves it was carried over: a new file under the common umask
  // 022 would get 0644.
  ASSERT_EQ(::chmod(Path("C.UDT").c_str(), 0604), 0);
  SafeWrite w = Unique("C.UDT");
  ASSERT_TRUE(WriteFileSafely(w, fresh).ok()) << w.status.reason();
  struct stat st {};
  ASSERT_EQ(::stat(Path("C.UDT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(Get("C.UDT"), "new");
}

}  // namespace
