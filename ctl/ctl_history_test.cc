// rptctl history and what verify keeps: the index lists every record newest
// first; a verify keeps what the repeater holds only when it differs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ctl/codeplug_fields.h"
#include "ctl/ctl_bus_test_fixture.h"
#include "files/history_index.h"
#include "platform/text_wrap.h"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// A line end at the very end adds no empty line, so the counts checked below are exactly two a
// record.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(CtlVerify, AVerifyThatMatchesKeepsNothingAndOneThatDiffersKeepsTheRead) {
  BusFolder f;
  ASSERT_EQ(f.Run({"-q", "read", "-o", "R.UDT"}).code, kExitOk);
  // The read keeps a record of its own, so the verifies are measured against the count after it,
  // not against zero.
  const size_t kept_by_read = f.History().size();
  for (int i = 0; i < 3; ++i) {
    CtlRun same = f.Run({"verify", "R.UDT"});
    EXPECT_EQ(same.code, kExitOk) << same.err;
    EXPECT_EQ(same.out, "");
  }
  EXPECT_EQ(f.History().size(), kept_by_read) << "a verify in a loop keeps nothing";

  // Block 2, byte 7: the eighth character of the name, so TALKARND becomes TALKARNX in the
  // repeater while R.UDT still has the old name.
  f.PokeMemory(kCodeplugBusAddress + 2 * kBlockSize + 7, 'X');  // last byte of mode 2's name
  CtlRun differs = f.Run({"verify", "R.UDT"});
  EXPECT_EQ(differs.code, kExitDifferent);
  EXPECT_EQ(differs.out,
            "Differences (file R.UDT -> repeater on COM1):\n"
            "  Mode 2 name: \"TALKARND\" -> \"TALKARNX\"\n");
  std::vector<std::string> history = f.History();
  ASSERT_EQ(history.size(), kept_by_read + 1);
  EXPECT_THAT(differs.err, HasSubstr("what it holds is kept in history/" + history.back()));
  EXPECT_EQ(f.ReadFile("history/" + history.back())[2 * kBlockSize + 7], 'X');
}

TEST(CtlHistory, ListsEveryRecordNewestFirstInTwoLinesEach) {
  BusFolder f("VIRTUAL.MEMORY = repeater.mem\n");
  ASSERT_EQ(f.Run({"-q", "--device", "virtual:pl2303", "read", "-o", "R.UDT"}).code, kExitOk);
  ArchiveBytes a = Bytes(f.ReadFile("R.UDT"));
  // One bit changed in block 1, just past the eight bytes of the name, so that the file programmed
  // is not the same as the one read.
  a[kArchiveImageOffset + kBlockSize + 8] ^= 1;
  f.WriteFile("NEW.UDT", std::string(a.begin(), a.end()));
  ASSERT_EQ(f.Run({"-q", "program", "--yes", "NEW.UDT"}).code, kExitOk);
  CtlRun h = f.Run({"history"});
  ASSERT_EQ(h.code, kExitOk) << h.err;
  std::vector<std::string> lines = LinesOf(h.out);
  // Two runs make three records: the read keeps one, and the program keeps one from before it and
  // one once verified. At two lines each that is six, with the read at the bottom.
  ASSERT_EQ(lines.size(), 6u) << h.out;
  // The seven blanks after "verified" are three of padding to 11, two between the columns and two
  // that set the 4 right in three places.
  EXPECT_THAT(lines[0], MatchesRegex("2000-01-01 [0-9:]{8}  program  verified       4 modes  "
                                     "sum [0-9A-F]{4}  version 2\\.5"));
  EXPECT_THAT(lines[1], MatchesRegex("    2000[0-9]{4}-[0-9]{6}-programmed\\.UDT  COM1 = virtual"));
  EXPECT_THAT(lines[2], HasSubstr("  program  before         4 modes  sum "));
  EXPECT_THAT(lines[4], HasSubstr("  read     read           4 modes  sum "));
  EXPECT_THAT(lines[5], MatchesRegex("    2000[0-9]{4}-[0-9]{6}-read\\.UDT  COM1 = virtual:pl2303 "
                                     "\\(pl2303\\)"));
  EXPECT_THAT(h.err, HasSubstr("history: 3 records, newest first"));
  for (const std::string& line : lines) EXPECT_LE(line.size(), kTerminalColumns) << line;
}

TEST(CtlHistory, FilesKeptBeforeTheIndexAreCountedAndAFailedProgramIsListed) {
  BusFolder f;
  std::filesystem::create_directory(f.Path("history"));
  // Put in the folder by hand, with no index line, so it must be counted in the note but not
  // listed.
  f.WriteFile("history/20200101-000000-read.UDT", std::string(kArchiveRecordSize, '\0'));
  // Sets the interrupt flag as programming starts, after the copy from before it has been kept.
  // That leaves two records, the newer one with no file.
  f.before_transfer = [&](BusHost&, std::string_view action) {
    if (action == "Programming") f.interrupted = 1;
  };
  ArchiveBytes a = DefaultArchive();
  f.WriteFile("NEW.UDT", std::string(a.begin(), a.end()));
  EXPECT_EQ(f.Run({"-q", "program", "--yes", "NEW.UDT"}).code, kExitInterrupted);
  // Cleared so that the history run below does not start out interrupted.
  f.interrupted = 0;
  CtlRun h = f.Run({"history"});
  std::vector<std::string> lines = LinesOf(h.out);
  ASSERT_EQ(lines.size(), 4u) << h.out;
  EXPECT_THAT(lines[0], HasSubstr("  program  interrupted  "));
  EXPECT_THAT(lines[1], HasSubstr("    (no file)  COM1 = virtual"));
  EXPECT_THAT(h.err, HasSubstr("1 file in the folder has no index line"));
}

TEST(CtlHistory, HistoryOffListsNothing) {
  BusFolder f("HISTORY = off\n");
  CtlRun h = f.Run({"history"});
  EXPECT_EQ(h.code, kExitOk);
  // The note goes to the error stream, so a script that reads the standard output gets nothing and
  // a good exit status.
  EXPECT_EQ(h.out, "");
  EXPECT_THAT(h.err, HasSubstr("HISTORY is off"));
}

}  // namespace
