#include "prog/archive_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/exit_guard.h"
#include "platform/files.h"
#include "prog/archive_test_fixture.h"

namespace {

namespace fs = std::filesystem;

DataDirectory Directory(std::string_view text) {
  return {std::string(text.substr(0, 79)), static_cast<int16_t>(text.size() + 1)};
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

ArchiveRecord SampleRecord() {
  ArchiveRecord rec;
  for (size_t i = 0; i < kImageSize; ++i) rec.image.bytes[i] = static_cast<uint8_t>(i % 251);
  SetSystemDescription(rec, "SHOP TEST");
  return rec;
}

std::string Encoded(const ArchiveRecord& rec) {
  ArchiveBytes b{};
  EncodeArchiveRecord(rec, b);
  return std::string(b.begin(), b.end());
}

using ReadArchiveTest = ArchiveFilesTest;

TEST_F(ReadArchiveTest, FilesOfEverySize) {
  const std::string whole = ArchiveFileBytes("FROM FILE", 3);
  struct Case {
    size_t size;
    bool loads;
  } cases[] = {{0, false}, {4303, false}, {4304, true}, {5000, true}};
  for (const Case& c : cases) {
    TestPlatform t;
    t.p.files.current_directory = dir;
    t.p.host.drives[2] = dir;
    Shell s{&t.p, &kProgrammerTables, {}};
    std::string bytes = whole + std::string(5000 - whole.size(), '\x55');
    Put("F.UDT", bytes.substr(0, c.size));
    ArchiveRecord rec = SampleRecord();
    const ArchiveRecord before = rec;
    int fds = OpenDescriptors();
    EXPECT_EQ(ReadArchiveRecord(s, rec, "C:\\F.UDT"), !c.loads) << c.size;
    EXPECT_EQ(OpenDescriptors(), fds) << c.size;
    EXPECT_EQ(t.p.files.result, kIoOk) << c.size;
    if (c.loads) {
      EXPECT_EQ(Encoded(rec), whole) << c.size;
      EXPECT_EQ(rec.description, "FROM FILE");
      EXPECT_EQ(Text(t.p, 44, 5, 15), "               ") << c.size;
    } else {
      EXPECT_EQ(Text(t.p, 44, 5, 15), "Disk read error") << c.size;
      EXPECT_EQ(rec.image.bytes, before.image.bytes) << c.size;
      EXPECT_EQ(rec.description, before.description) << c.size;
    }
  }
}

TEST_F(ReadArchiveTest, FilesThatCannotBeOpenedGiveTheirMessage) {
  fs::create_directory(HostPath("X.UDT"));
  Put("RO.UDT", ArchiveFileBytes("RO"));
  struct Case {
    const char* path;
    int open_write_errno;
    const char* message;
  } cases[] = {
      {"C:\\NONE.UDT", 0, "File not found"},
      {"C:\\X.UDT", 0, "File access denied"},  // a directory is no file
      {"C:\\RO.UDT", EACCES, "File access denied"},
      {"C:\\NODIR\\A.UDT", 0, "File not found"},
  };
  for (const Case& c : cases) {
    WriteAt(sh, "SCREEN", 10, 12, false, false);
    p.files.faults.open_write_errno = c.open_write_errno;
    ArchiveRecord rec;
    EXPECT_TRUE(ReadArchiveRecord(sh, rec, c.path)) << c.path;
    EXPECT_EQ(Alert(std::string_view(c.message).size()), c.message) << c.path;
    EXPECT_EQ(Text(p, 10, 12, 6), "      ") << c.path;  // cleared first
    EXPECT_EQ(rec.description, "") << c.path;
  }
}

using WriteArchiveTest = ArchiveFilesTest;

TEST_F(WriteArchiveTest, ASavedFileIsExactlyTheRecord) {
  ArchiveRecord rec = SampleRecord();
  EXPECT_FALSE(WriteArchiveRecord(sh, rec, "C:\\DEMO1.UDT"));
  EXPECT_EQ(Get("DEMO1.UDT").size(), kArchiveRecordSize);
  EXPECT_EQ(Get("DEMO1.UDT"), Encoded(rec));
  EXPECT_EQ(Names(), std::vector<std::string>{"DEMO1.UDT"});  // no temporary file

  // Written over, and read back the same.
  SetSystemDescription(rec, "SECOND");
  rec.image.bytes[100] = 0xAB;
  EXPECT_FALSE(WriteArchiveRecord(sh, rec, "C:\\DEMO1.UDT"));
  EXPECT_EQ(Get("DEMO1.UDT"), Encoded(rec));
  ArchiveRecord back;
  EXPECT_FALSE(ReadArchiveRecord(sh, back, "C:\\DEMO1.UDT"));
  EXPECT_EQ(Encoded(back), Encoded(rec));
  EXPECT_EQ(Names(), std::vector<std::string>{"DEMO1.UDT"});
}

// Every way a save can fail keeps the old file byte for byte and leaves no
// temporary file behind.
TEST_F(WriteArchiveTest, AFailedSaveKeepsTheOldFile) {
  const std::string old = ArchiveFileBytes("OLD FILE", 9);
  struct Case {
    const char* name;
    FileFaults faults;
    const char* message;
  } cases[] = {
      {"disk fills up", {.space_left = 100}, "Disk write error"},
      {"disk full at once", {.space_left = 0}, "Disk write error"},
      {"flush fails", {.sync_errno = ENOSPC}, "Disk write error"},
      {"close fails", {.close_errno = EIO}, "Unknown I/O error"},
      {"rename fails", {.rename_errno = EACCES}, "File access denied"},
      {"read-only file", {.open_write_errno = EACCES}, "File access denied"},
  };
  for (const Case& c : cases) {
    Put("DEMO1.UDT", old);
    p.files.faults = c.faults;
    WriteAt(sh, "SCREEN", 10, 12, false, false);
    EXPECT_TRUE(WriteArchiveRecord(sh, SampleRecord(), "C:\\DEMO1.UDT")) << c.name;
    p.files.faults = {};
    EXPECT_EQ(Alert(std::string_view(c.message).size()), c.message) << c.name;
    EXPECT_EQ(Text(p, 10, 12, 6), "      ") << c.name;
    EXPECT_EQ(Get("DEMO1.UDT"), old) << c.name;
    EXPECT_EQ(Names(), std::vector<std::string>{"DEMO1.UDT"}) << c.name;
    EXPECT_EQ(p.files.result, kIoOk) << c.name;
  }
}

TEST_F(WriteArchiveTest, AFailedFirstSaveLeavesNoFile) {
  p.files.faults.space_left = 4303;
  EXPECT_TRUE(WriteArchiveRecord(sh, SampleRecord(), "C:\\NEW.UDT"));
  EXPECT_EQ(Alert(16), "Disk write error");
  EXPECT_TRUE(Names().empty());
}

TEST_F(WriteArchiveTest, ADirectoryThatIsMissingOrInTheWayIsRefused) {
  fs::create_directory(HostPath("X.UDT"));
  EXPECT_TRUE(WriteArchiveRecord(sh, SampleRecord(), "C:\\X.UDT"));
  EXPECT_EQ(Alert(18), "File access denied");
  EXPECT_TRUE(fs::is_directory(HostPath("X.UDT")));

  EXPECT_TRUE(WriteArchiveRecord(sh, SampleRecord(), "C:\\NODIR\\A.UDT"));
  EXPECT_EQ(Alert(14), "Path not found");
  EXPECT_EQ(Names(), std::vector<std::string>{"X.UDT"});
}

TEST_F(WriteArchiveTest, AFileOfTheTemporarysNameIsNeitherTouchedNorFollowed) {
  // A file of the old temporary name may be another program's save under
  // way; another is a link that points outside the directory: neither stops
  // the save, neither is touched, and the file pointed at is never written.
  Put("DEMO1.$$$", "half a record");
  EXPECT_FALSE(WriteArchiveRecord(sh, SampleRecord(), "C:\\DEMO1.UDT"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"DEMO1.$$$", "DEMO1.UDT"}));
  EXPECT_EQ(Get("DEMO1.$$$"), "half a record");

  std::string outside = dir + "-outside";
  std::ofstream(outside) << "keep me";
  fs::create_symlink(outside, HostPath("DEMO2.$$$"));
  EXPECT_FALSE(WriteArchiveRecord(sh, SampleRecord(), "C:\\DEMO2.UDT"));
  EXPECT_EQ(Get("DEMO2.UDT"), Encoded(SampleRecord()));
  std::ifstream in(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  fs::remove(outside);
  EXPECT_TRUE(fs::is_symlink(HostPath("DEMO2.$$$")));
  EXPECT_EQ(Names(), (std::vector<std::string>{"DEMO1.$$$", "DEMO1.UDT", "DEMO2.$$$", "DEMO2.UDT"}));
}

// Two programs save one name at once. The files layer runs the second save
// in full just before the first one's rename: a race as it would happen,
// every time the same. Each save writes a temporary of its own; both are
// told the truth, the later rename wins, and no temporary is left.
TEST_F(WriteArchiveTest, TwoSavesOfOneNameNeverCrossTheirFiles) {
  ArchiveRecord first = SampleRecord();
  ArchiveRecord second = SampleRecord();
  SetSystemDescription(second, "OTHER PROGRAM");
  TestPlatform other;
  other.p.files.current_directory = dir;
  other.p.host.drives[2] = dir;
  Shell other_sh{&other.p, &kProgrammerTables, {}};
  bool second_failed = true;
  p.files.faults.before_replace = [&] {
    second_failed = WriteArchiveRecord(other_sh, second, "C:\\DEMO1.UDT");
    EXPECT_EQ(Get("DEMO1.UDT"), Encoded(second));
  };
  EXPECT_FALSE(WriteArchiveRecord(sh, first, "C:\\DEMO1.UDT"));
  EXPECT_FALSE(second_failed);
  EXPECT_EQ(Get("DEMO1.UDT"), Encoded(first));
  EXPECT_EQ(Names(), std::vector<std::string>{"DEMO1.UDT"});
}

// The temporary taken away meanwhile (by hand, or a program that still
// cleans up after others): the save says it failed, and the old file stands.
TEST_F(WriteArchiveTest, ASaveWhoseRenameFailsSaysSo) {
  Put("DEMO1.UDT", Encoded(SampleRecord()));
  ArchiveRecord changed = SampleRecord();
  SetSystemDescription(changed, "CHANGED");
  p.files.faults.before_replace = [&] {
    for (const std::string& name : Names()) {
      if (name.ends_with(".$$$")) fs::remove(HostPath(name));
    }
  };
  EXPECT_TRUE(WriteArchiveRecord(sh, changed, "C:\\DEMO1.UDT"));
  EXPECT_EQ(Alert(14), "File not found");
  EXPECT_EQ(Get("DEMO1.UDT"), Encoded(SampleRecord()));
}

TEST_F(WriteArchiveTest, AReadOnlyFileIsRefusedAndAReplacedOneKeepsItsMode) {
  Put("RO.UDT", "old");
  ::chmod(HostPath("RO.UDT").c_str(), 0444);
  EXPECT_TRUE(WriteArchiveRecord(sh, SampleRecord(), "C:\\RO.UDT"));
  EXPECT_EQ(Alert(18), "File access denied");
  EXPECT_EQ(Get("RO.UDT"), "old");

  Put("OWN.UDT", "old");
  ::chmod(HostPath("OWN.UDT").c_str(), 0600);
  EXPECT_FALSE(WriteArchiveRecord(sh, SampleRecord(), "C:\\OWN.UDT"));
  EXPECT_EQ(fs::status(HostPath("OWN.UDT")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  mode_t old_mask = ::umask(077);
  EXPECT_FALSE(WriteArchiveRecord(sh, SampleRecord(), "C:\\NEW.UDT"));
  ::umask(old_mask);
  EXPECT_EQ(fs::status(HostPath("NEW.UDT")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(WriteArchiveTest, ALinkedFileIsWrittenWhereTheLinkPoints) {
  fs::create_directory(HostPath("keep"));
  Put("keep/REAL.UDT", "old");
  fs::create_symlink("keep/REAL.UDT", HostPath("LINK.UDT"));
  EXPECT_FALSE(WriteArchiveRecord(sh, SampleRecord(), "C:\\LINK.UDT"));
  EXPECT_TRUE(fs::is_symlink(HostPath("LINK.UDT")));
  EXPECT_EQ(Get("keep/REAL.UDT"), Encoded(SampleRecord()));
  EXPECT_EQ(Names(), (std::vector<std::string>{"LINK.UDT", "keep"}));
}

// A signal while the record is written: the program ends as the signal
// says, the old file stands and no temporary is left.
TEST_F(WriteArchiveTest, ASignalDuringASaveLeavesNoTemporaryFile) {
  Put("DEMO1.UDT", "old");
  EXPECT_EXIT(
      {
        InstallExitGuard();
        p.files.faults.before_replace = [] { raise(SIGTERM); };
        WriteArchiveRecord(sh, SampleRecord(), "C:\\DEMO1.UDT");
        std::_Exit(3);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(Names(), std::vector<std::string>{"DEMO1.UDT"});
  EXPECT_EQ(Get("DEMO1.UDT"), "old");
}

// Root's save into a technician's folder leaves the file the technician's;
// a user who could write the file but not give it back to its owner leaves
// it alone and is told whose it is.
TEST_F(WriteArchiveTest, AnothersFileStaysTheirsOrIsLeftAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make a file another user's";
  constexpr uid_t kTechnician = 4321;
  constexpr gid_t kTechnicians = 4322;
  Put("DEMO1.UDT", "old");
  ASSERT_EQ(::chown(HostPath("DEMO1.UDT").c_str(), kTechnician, kTechnicians), 0);
  EXPECT_FALSE(WriteArchiveRecord(sh, SampleRecord(), "C:\\DEMO1.UDT"));
  struct stat st {};
  ASSERT_EQ(::stat(HostPath("DEMO1.UDT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kTechnician);
  EXPECT_EQ(st.st_gid, kTechnicians);

  Put("DEMO1.UDT", "old");
  ASSERT_EQ(::chmod(HostPath("DEMO1.UDT").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  const DataDirectory data{"C:", 3};
  EXPECT_EXIT(
      {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(2);
        Name("DEMO1");
        tp.terminal.Type("y");
        bool waits = !RunScript([&] { SaveArchiveFile(sh, SampleRecord(), data, kArchiveExtension); });
        std::fprintf(stderr, "%s|%s\n", Alert(18).c_str(), Text(p, 1, 25, 80).c_str());
        std::_Exit(waits ? 0 : 1);
      },
      testing::ExitedWithCode(0),
      "File access denied\\|.*owned by 4321 \\(group 4322\\), who would lose it - press a key");
  EXPECT_EQ(Get("DEMO1.UDT"), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"DEMO1.UDT"});
}

// A data directory so long that the composed path would not fit.
TEST_F(WriteArchiveTest, ARefusedPathIsNotStored) {
  std::string text = dir + "/" + std::string(69 - dir.size(), 'L');  // 70 characters
  fs::create_directory(text);
  Name("ABCDEFGH");
  EXPECT_TRUE(RunScript([&] { SaveArchiveFile(sh, ArchiveRecord{}, Directory(text), kArchiveExtension); }));
  EXPECT_EQ(Alert(32), "Path too long for this file name");
  EXPECT_TRUE(fs::is_empty(text));

  Name("ABC");
  EXPECT_TRUE(RunScript([&] { SaveArchiveFile(sh, ArchiveRecord{}, Directory(text), kArchiveExtension); }));
  EXPECT_EQ(fs::file_size(text + "/ABC.UDT"), 4304u);
}

}  // namespace
