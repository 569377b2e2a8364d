/*
 * Checks how a record is kept as a file of its own, how the alignment log grows, and how a failure
 * is worded for the user. Keep() passes the fixture's files, host, rec and entry to
 * KeepHistoryRecord, so a test sets up its case by changing those members first. It then compares
 * the HistoryResult with what Names() and Get() find on disk. Setting files.faults makes a chosen
 * file step fail, and TakeIoResult shows whether a call left a result pending for its caller.
 */
#include "files/history.h"
#include "files/history_index.h"
#include "tests/harness/temp_folder.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Keeping two records of one kind at this same second is what brings on a name clash.
constexpr DateTime kWhen{2024, 1, 31, 23, 59, 58};

// Every test has a folder of its own that stands for the current directory,
// where INSTALL.DTA is.
struct HistoryTest : ::testing::Test {
  HistoryTest() {
    files.current_directory = dir;
    // Bytes run 5, 18, 31 and so on, wrapping at 256 (index 19 gives 252, index 20 gives 9).
    // Neighbours differ, so a shifted or dropped byte shows in the comparison.
    for (size_t i = 0; i < kImageSize; ++i) rec.image.bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    SetSystemDescription(rec, "SITE 4 NORTH RIDGE");
  }

  // A file that cannot be opened reads as an empty string, so compare with known contents to prove
  // that it exists.
  std::string Get(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Bytes(const ArchiveRecord& r) {
    ArchiveBytes b{};
    EncodeArchiveRecord(r, b);
    return std::string(b.begin(), b.end());
  }
  // Sorted because directory iteration has no fixed order. A missing folder throws, so it has to
  // exist before the call.
  std::vector<std::string> Names(const std::string& folder) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  HistoryResult Keep(HistoryKind kind = HistoryKind::kRead) {
    return KeepHistoryRecord(files, host, kWhen, kind, rec, entry);
  }

  TempFolder temp{"rpt-history"};
  std::string dir = temp.path;
  FileSystem files;
  HostConfig host;
  ArchiveRecord rec;
  HistoryEntry entry{.program = "rptctl", .verb = "read", .port = "COM1", .device = "virtual",
                     .adapter = "virtual", .version = "2.5", .result = "read"};
};

// Number 1 adds no suffix; the first clash gives "-2". The year 2000 case shows month, day and
// time padded to two digits.
TEST(HistoryFileName, TimeThenKindThenTheClashNumber) {
  struct Case {
    DateTime when;
    HistoryKind kind;
    int n;
    const char* name;
  } cases[] = {
      {kWhen, HistoryKind::kRead, 1, "20240131-235958-read.UDT"},
      {kWhen, HistoryKind::kProgrammed, 1, "20240131-235958-programmed.UDT"},
      {kWhen, HistoryKind::kBefore, 1, "20240131-235958-before.UDT"},
      {kWhen, HistoryKind::kRead, 2, "20240131-235958-read-2.UDT"},
      {kWhen, HistoryKind::kProgrammed, 17, "20240131-235958-programmed-17.UDT"},
      {{2000, 1, 2, 3, 4, 5}, HistoryKind::kRead, 1, "20000102-030405-read.UDT"},
  };
  for (const Case& c : cases) EXPECT_EQ(HistoryFileName(c.when, c.kind, c.n), c.name);
}

TEST_F(HistoryTest, TheFolderLiesBesideTheInstallFileUnlessGivenWhole) {
  EXPECT_EQ(HistoryFolderOf(host, files), dir + "/history");
  host.history_dir = "/var/keep";
  EXPECT_EQ(HistoryFolderOf(host, files), "/var/keep");
  host.history_dir = "";
  EXPECT_EQ(HistoryFolderOf(host, files), "");
  host.history_dir = "kept/here";
  // With no current directory there is nothing to join, so the relative path comes back as it is.
  files.current_directory = "";
  EXPECT_EQ(HistoryFolderOf(host, files), "kept/here");
}

TEST_F(HistoryTest, ARecordIsKeptByteForByteInAFolderMadeForIt) {
  HistoryResult r = Keep(HistoryKind::kRead);
  EXPECT_EQ(r.status, HistoryStatus::kKept);
  EXPECT_EQ(r.path, dir + "/history/20240131-235958-read.UDT");
  EXPECT_EQ(Get(r.path), Bytes(rec));
  EXPECT_EQ(Get(r.path).size(), kArchiveRecordSize);
  // No temporary file stays behind.
  EXPECT_EQ(Names(dir + "/history"),
            (std::vector<std::string>{"20240131-235958-read.UDT", "index.tsv"}));
  EXPECT_EQ(TakeIoResult(files), kIoOk);
}

TEST_F(HistoryTest, ANameThatIsTakenIsNeverWrittenOver) {
  HistoryResult first = Keep(HistoryKind::kProgrammed);
  const std::string first_bytes = Bytes(rec);
  // Flipping a whole byte makes the second record differ from the first, so writing over the first
  // file would be noticed.
  rec.image.bytes[100] ^= 0xFF;
  HistoryResult second = Keep(HistoryKind::kProgrammed);
  HistoryResult third = Keep(HistoryKind::kProgrammed);
  // Clashes are counted within a kind: at the same second this name is still free and gets no
  // number.
  HistoryResult other = Keep(HistoryKind::kBefore);
  ASSERT_EQ(second.status, HistoryStatus::kKept);
  ASSERT_EQ(third.status, HistoryStatus::kKept);
  EXPECT_EQ(Get(first.path), first_bytes);
  EXPECT_EQ(second.path, dir + "/history/20240131-235958-programmed-2.UDT");
  EXPECT_EQ(third.path, dir + "/history/20240131-235958-programmed-3.UDT");
  EXPECT_EQ(Get(second.path), Bytes(rec));
  EXPECT_EQ(other.path, dir + "/history/20240131-235958-before.UDT");
  EXPECT_EQ(Names(dir + "/history").size(), 4u + 1u);  // and the index
}

TEST_F(HistoryTest, AFolderFullOfClashesGivesUp) {
  fs::create_directory(dir + "/history");
  // Takes each name the search may try, from the plain one up to the last number.
  for (int n = 1; n <= kMaxHistoryClashes; ++n) {
    std::ofstream(dir + "/history/" + HistoryFileName(kWhen, HistoryKind::kRead, n)) << "old";
  }
  HistoryResult r = Keep();
  EXPECT_EQ(r.status, HistoryStatus::kFailed);
  EXPECT_EQ(r.failed_step, HistoryStep::kName);
  EXPECT_EQ(r.io_code, kIoAccessDenied);
  // The count is unchanged, so neither a temporary file nor an index was left by the failed call.
  EXPECT_EQ(Names(dir + "/history").size(), static_cast<size_t>(kMaxHistoryClashes));
  EXPECT_EQ(Get(dir + "/history/20240131-235958-read.UDT"), "old");
}

TEST_F(HistoryTest, HistoryOffKeepsNothing) {
  host.history_dir = "";
  HistoryResult r = Keep();
  EXPECT_EQ(r.status, HistoryStatus::kOff);
  EXPECT_EQ(AppendAlignLog(files, host, kWhen, "x").status, HistoryStatus::kOff);
  // Not even the history folder is made when history is off.
  EXPECT_EQ(Names(dir), std::vector<std::string>{});
}

// Each row breaks a different step, and the expected code and step show where it stopped. With 100
// bytes of space the write starts but cannot finish, and the part written must be gone afterwards.
TEST_F(HistoryTest, AHistoryThatCannotBeKeptSaysWhyAndLeavesNothing) {
  struct Case {
    const char* name;
    std::string folder;    // HISTORY
    FileFaults faults;
    bool folder_is_file;   // a plain file stands where the folder should
    int16_t code;
    HistoryStep step;
  } cases[] = {
      {"parent missing", "no/such/history", {}, false, kIoPathNotFound, HistoryStep::kFolder},
      {"not permitted", "history", {.open_write_errno = EACCES}, false, kIoAccessDenied,
       HistoryStep::kFolder},
      {"disk full", "history", {.space_left = 100}, false, kIoDiskWrite, HistoryStep::kWrite},
      {"flush fails", "history", {.sync_errno = EIO}, false, kIoUnknown, HistoryStep::kWrite},
      {"rename refused", "history", {.rename_errno = EXDEV}, false, kIoNotSameDevice,
       HistoryStep::kName},
      {"a file, not a folder", "history", {}, true, kIoPathNotFound, HistoryStep::kWrite},
  };
  for (const Case& c : cases) {
    // Clears what the last row left, be it a folder or a plain file. Assigning faults whole,
    // below, likewise ends the last row's fault.
    fs::remove_all(dir + "/history");
    host.history_dir = c.folder;
    files.faults = c.faults;
    if (c.folder_is_file) std::ofstream(dir + "/history") << "x";
    HistoryResult r = Keep();
    EXPECT_EQ(r.status, HistoryStatus::kFailed) << c.name;
    EXPECT_EQ(r.io_code, c.code) << c.name;
    EXPECT_EQ(r.failed_step, c.step) << c.name;
    EXPECT_FALSE(r.path.empty()) << c.name;
    // Listing a plain file or a missing folder would throw, so those rows skip this check.
    if (!c.folder_is_file && fs::exists(dir + "/history")) {
      EXPECT_EQ(Names(dir + "/history"), std::vector<std::string>{}) << c.name;
    }
    EXPECT_EQ(TakeIoResult(files), kIoOk) << c.name;
  }
}

TEST_F(HistoryTest, TheCallersPendingFileResultIsLeftAsItWas) {
  // A result is already pending before the call. Keep() must neither take it for a failure of its
  // own nor clear it.
  files.result = kIoDiskRead;
  EXPECT_EQ(Keep().status, HistoryStatus::kKept);
  EXPECT_EQ(TakeIoResult(files), kIoDiskRead);
  files.faults.open_write_errno = EACCES;
  EXPECT_EQ(Keep().status, HistoryStatus::kFailed);
  // The take above cleared the pending code, so kIoOk here proves that the failed call added none.
  EXPECT_EQ(TakeIoResult(files), kIoOk);
}

TEST_F(HistoryTest, TheAlignmentLogGrowsByOneTimedLineACall) {
  EXPECT_EQ(AppendAlignLog(files, host, kWhen, "Low Power start 0 +1 +1 saved 2").status,
            HistoryStatus::kKept);
  // The line feed and the carriage return each become a space, which keeps one call to one line
  // and leaves a space before the final newline.
  HistoryResult r = AppendAlignLog(files, host, {2024, 2, 1, 8, 0, 1}, "two\nlines\r");
  EXPECT_EQ(r.status, HistoryStatus::kKept);
  EXPECT_EQ(r.path, dir + "/history/align.log");
  EXPECT_EQ(Get(r.path),
            "2024-01-31 23:59:58 Low Power start 0 +1 +1 saved 2\n"
            "2024-02-01 08:00:01 two lines \n");
}

TEST_F(HistoryTest, AnAlignmentLogThatCannotBeWrittenSaysWhy) {
  files.faults.open_write_errno = EACCES;
  HistoryResult r = AppendAlignLog(files, host, kWhen, "x");
  EXPECT_EQ(r.status, HistoryStatus::kFailed);
  EXPECT_EQ(r.io_code, kIoAccessDenied);
  files.faults = {};
  // The line "2024-01-31 23:59:58 x" with its newline needs 22 bytes, so 5 let the file open but
  // not the write finish.
  files.faults.space_left = 5;
  r = AppendAlignLog(files, host, kWhen, "x");
  EXPECT_EQ(r.status, HistoryStatus::kFailed);
  EXPECT_EQ(r.io_code, kIoDiskWrite);
  EXPECT_EQ(r.failed_step, HistoryStep::kWrite);
}

TEST(HistoryNotice, NamesTheReasonAndTheEndOfThePath) {
  HistoryResult r;
  r.status = HistoryStatus::kFailed;
  r.path = "/srv/bench/history";
  EXPECT_EQ(HistoryNotice(r, "Access denied"), "History not kept: Access denied, /srv/bench/history");
  r.path = "/a/very/long/path/that/goes/on/and/on/for/ever/and/ever/until/history";
  std::string n = HistoryNotice(r, "Path not found", 60);
  EXPECT_EQ(n.size(), 60u);
  // The fixed part takes 34 of the 60 characters. The other 26 go to "..." and the last 23 of the
  // path, since the end of a path tells more than its start.
  EXPECT_EQ(n, "History not kept: Path not found, .../and/ever/until/history");
  // At 20 characters there is no room for the path, and the text is simply cut.
  EXPECT_EQ(HistoryNotice(r, "Path not found", 20), "History not kept: Pa");
}

}  // namespace
