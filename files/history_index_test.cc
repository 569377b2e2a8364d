/*
 * Checks the tab-separated index that lies beside the history records: one line's round trip
 * through text, the line added when a record is kept, appends from several processes at once, and
 * the choice of the newest record by its file name. The fixture makes a temporary folder the
 * current directory, so the default history folder and its index.tsv land there. Tests write
 * through KeepHistoryRecord or AppendHistoryIndex, then read the result back with Index().
 */
#include "files/history_index.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/archive_record.h"
#include "files/history.h"
#include "tests/harness/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A fixed second lets the expected texts be written out: 20240131-235958 in a file name,
// 2024-01-31 23:59:58 in an index line.
constexpr DateTime kWhen{2024, 1, 31, 23, 59, 58};

struct HistoryIndexTest : ::testing::Test {
  HistoryIndexTest() {
    files.current_directory = dir;
    // The count 3 comes back as the entry's modes. The checksum is set after it, once the image
    // has its final bytes.
    ImageByte(rec.image, 0, kModeCountByte) = 3;
    SetChecksum(rec.image);
  }

  // EXPECT is used because gtest's ASSERT macros need a function that returns void. After a failed
  // read the test is marked failed but still goes on with whatever index holds.
  HistoryIndex Index() const {
    HistoryIndex index;
    const Status read = ReadHistoryIndex(dir + "/history", index);
    EXPECT_TRUE(read.ok()) << read.reason();
    return index;
  }

  // Must stay above dir, which is initialised from temp.path: members are initialised in the order
  // they are declared.
  TempFolder temp{"rpt-index"};
  std::string dir = temp.path;
  FileSystem files;
  HostConfig host;
  ArchiveRecord rec;
  // Time, checksum, modes and file are left unset here; keeping a record fills them in from the
  // time, the image and the name chosen.
  HistoryEntry entry{.program = "rptctl", .verb = "program", .port = "COM2",
                     .device = "/dev/ttyUSB0", .adapter = "ftdi", .version = "2.5",
                     .result = "before"};
};

TEST(HistoryIndexLine, EveryFieldComesBackAndALineStaysOneLine) {
  // The tab, the newline and the backslash would each upset the format if written raw. Adapter is
  // a real "-" while version is empty, and since "-" is also how an empty field is written, the
  // two must still come back different.
  HistoryEntry e{.time = "2024-01-31 23:59:58", .host = "bench\t2", .program = "rptctl",
                 .verb = "program", .port = "COM1", .device = "/dev/odd\nname\\x",
                 .adapter = "-", .version = "", .checksum = "0528", .modes = 128,
                 .result = "verified", .file = "20240131-235958-programmed.UDT"};
  const std::string line = HistoryIndexLine(e);
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
  EXPECT_EQ(line.back(), '\n');
  // Twelve fields need eleven separators; the tab inside host must not show up as a twelfth.
  EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 11);
  HistoryEntry back;
  // The parser takes a line without its newline, so the last character is cut off.
  ASSERT_TRUE(ParseHistoryIndexLine(line.substr(0, line.size() - 1), back));
  EXPECT_EQ(back, e);
  // Fields a later program adds are passed over; too few is no entry.
  ASSERT_TRUE(ParseHistoryIndexLine(line.substr(0, line.size() - 1) + "\tmore\tstill", back));
  EXPECT_EQ(back, e);
  EXPECT_FALSE(ParseHistoryIndexLine("2024-01-31 23:59:58\t-\trptctl", back));
  EXPECT_FALSE(ParseHistoryIndexLine("# a comment", back));
  EXPECT_FALSE(ParseHistoryIndexLine("", back));
  HistoryEntry no_record{.time = "t", .verb = "program", .result = "failed"};
  ASSERT_TRUE(ParseHistoryIndexLine(HistoryIndexLine(no_record).substr(0, 0) +
                                        "t\t-\t-\tprogram\t-\t-\t-\t-\t-\t-\tfailed\t-",
                                    back));
  EXPECT_EQ(back, no_record);
  // A "-" in the modes column reads as -1, the value of an entry without a count, so it differs
  // from a real count of 0.
  EXPECT_EQ(back.modes, -1);
}

TEST_F(HistoryIndexTest, EachRecordKeptAddsItsLine) {
  HistoryResult first = KeepHistoryRecord(files, host, kWhen, HistoryKind::kBefore, rec, entry);
  ASSERT_EQ(first.status, HistoryStatus::kKept);
  // The index has a code of its own because a record can be kept while its line is not.
  EXPECT_EQ(first.index_io_code, kIoOk);
  entry.result = "verified";
  ASSERT_EQ(KeepHistoryRecord(files, host, kWhen, HistoryKind::kProgrammed, rec, entry).status,
            HistoryStatus::kKept);
  HistoryIndex index = Index();
  EXPECT_TRUE(index.found);
  // The heading line starts with "#" and counts neither as an entry nor as a bad line.
  EXPECT_EQ(index.bad_lines, 0);
  ASSERT_EQ(index.entries.size(), 2u);
  const HistoryEntry& e = index.entries[0];
  EXPECT_EQ(e.time, "2024-01-31 23:59:58");
  EXPECT_EQ(e.host, "");
  EXPECT_EQ(e.program, "rptctl");
  EXPECT_EQ(e.port, "COM2");
  EXPECT_EQ(e.device, "/dev/ttyUSB0");
  EXPECT_EQ(e.adapter, "ftdi");
  EXPECT_EQ(e.version, "2.5");
  char sum[8];
  // Four upper-case hex digits with leading zeros, so 0x528 is written 0528.
  std::snprintf(sum, sizeof sum, "%04X", StoredChecksum(rec.image));
  EXPECT_EQ(e.checksum, sum);
  EXPECT_EQ(e.modes, 3);
  EXPECT_EQ(e.result, "before");
  EXPECT_EQ(e.file, "20240131-235958-before.UDT");
  EXPECT_EQ(index.entries[1].file, "20240131-235958-programmed.UDT");
  EXPECT_EQ(index.entries[1].result, "verified");
  // The first line names the fields.
  std::ifstream in(dir + "/history/index.tsv");
  std::string header;
  std::getline(in, header);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(header.rfind("# rptsuite history index 1: time host program verb", 0), 0u) << header;
}

TEST_F(HistoryIndexTest, AnIndexThatCannotBeWrittenIsToldAndTheRecordStays) {
  // Appending to index.tsv must now fail, while the record beside it can still be written.
  fs::create_directories(dir + "/history/index.tsv");  // a folder in its way
  HistoryResult r = KeepHistoryRecord(files, host, kWhen, HistoryKind::kRead, rec, entry);
  EXPECT_EQ(r.status, HistoryStatus::kKept);
  EXPECT_TRUE(fs::exists(r.path));
  EXPECT_NE(r.index_io_code, kIoOk);
  EXPECT_EQ(r.index_path, dir + "/history/index.tsv");
  EXPECT_EQ(HistoryIndexNotice(r, "Access denied").rfind("History index not updated: Access denied", 0),
            0u);
  // The failed append is told through the result alone; nothing is left pending for the caller's
  // next check.
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  HistoryIndex index;
  const Status read = ReadHistoryIndex(dir + "/history", index);
  EXPECT_EQ(read.code(), StatusCode::kNotRegular);
  EXPECT_EQ(read.reason(), "not a regular file (a directory)");
}

TEST_F(HistoryIndexTest, ProgramsAppendingAtOnceLoseNoLine) {
  constexpr int kWriters = 6;
  constexpr int kLines = 15;
  // This first line makes the folder and the index before the children start. It is the 1 in the
  // total of 1 + 6 * 15 = 91 entries.
  ASSERT_EQ(AppendHistoryIndex(files, host, entry).status, HistoryStatus::kKept);
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    if (pid == 0) {
      // The child works with its own FileSystem, so the index on disk is what the writers share.
      FileSystem mine;
      mine.current_directory = dir;
      HistoryEntry e = entry;
      bool ok = true;
      for (int i = 0; i < kLines; ++i) {
        e.file = std::to_string(w) + "-" + std::to_string(i);
        ok = ok && AppendHistoryIndex(mine, host, e).status == HistoryStatus::kKept;
      }
      // A gtest failure in the child would not reach the parent, so the outcome travels as the
      // exit status. _exit also keeps the child from running the rest of the test, destructors and
      // exit handlers.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  HistoryIndex index = Index();
  ASSERT_EQ(index.entries.size(), 1u + kWriters * kLines);
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kLines; ++i) {
      const std::string name = std::to_string(w) + "-" + std::to_string(i);
      // Exactly one match per name catches a line written twice as well as one lost, which the
      // total alone could miss if both happened.
      EXPECT_EQ(std::count_if(index.entries.begin(), index.entries.end(),
                              [&](const HistoryEntry& e) { return e.file == name; }),
                1)
          << name;
    }
  }
  // Nothing but the index is left in the folder: no temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/history"), fs::directory_iterator()), 1);
}

TEST_F(HistoryIndexTest, HistoryOffIndexesNothing) {
  host.history_dir = "";
  EXPECT_EQ(AppendHistoryIndex(files, host, entry).status, HistoryStatus::kOff);
  EXPECT_FALSE(fs::exists(dir + "/history"));
}

TEST_F(HistoryIndexTest, TheNewestBeforeCopyGoesByTimeThenClashNumber) {
  EXPECT_EQ(NewestHistoryRecord(files, host, HistoryKind::kBefore), "");
  fs::create_directory(dir + "/history");
  // Clash numbers must compare as numbers: as text "-2" would sort after "-12". The "-3" copy has
  // a higher number than "-2" but is a day older, and time goes first. The .txt file, the short
  // date and notes.UDT do not have the form of a record name and are passed over, although two of
  // them start with 2025.
  for (const char* name :
       {"20240131-235958-before.UDT", "20240131-235958-before-2.UDT", "20240131-235958-before-12.UDT",
        "20240130-235959-before-3.UDT", "20250101-000000-read.UDT", "20250101-000000-before.txt",
        "2025-before.UDT", "notes.UDT"}) {
    std::ofstream(dir + "/history/" + name) << "x";
  }
  EXPECT_EQ(NewestHistoryRecord(files, host, HistoryKind::kBefore),
            dir + "/history/20240131-235958-before-12.UDT");
  // The kind is matched before the time: this 2025 record was no candidate for kBefore above.
  EXPECT_EQ(NewestHistoryRecord(files, host, HistoryKind::kRead),
            dir + "/history/20250101-000000-read.UDT");
  host.history_dir = "";
  EXPECT_EQ(NewestHistoryRecord(files, host, HistoryKind::kBefore), "");
}

}  // namespace
