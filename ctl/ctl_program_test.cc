// rptctl program and restore: what will change before anything is written,
// the dry run, the copy of what the repeater held and the one command that
// puts it back, on the virtual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ctl/codeplug_fields.h"
#include "ctl/ctl_bus_test_fixture.h"
#include "ctl/ctl_program.h"
#include "ctl/trace_decode.h"
#include "ctl/trace_report.h"
#include "files/history_index.h"
#include "repeater/virtual_backend.h"
#include "repeater/repeater_setup.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The repeater's codeplug as an archive with one field changed in each of
// `changes` places (mode names and mode fields, in order).
ArchiveBytes Changed(const BusFolder& f, int changes) {
  // Starting from the repeater's present memory, not from the defaults, makes the edits below the
  // only differences in the image.
  std::string memory = f.Memory();
  ArchiveBytes a = DefaultArchive();
  std::copy_n(memory.begin() + kCodeplugBusAddress, kImageSize, a.begin());
  const int modes = a[kModeCountByte];
  int done = 0;
  for (int m = 1; m <= modes && done < changes; ++m) {
    // Nine places in each mode: the first letter of the name, then eight single bytes. 20 changes
    // fill modes 1 and 2 and take two places in mode 3.
    for (int byte : {0, 8, 9, 10, 11, 12, 13, 14, 15}) {
      if (done == changes) break;
      uint8_t& b = a[static_cast<size_t>(m * kBlockSize + byte)];
      // Picks a value that is sure to differ: a name starting with Z gets a Y, a zero byte becomes
      // 1 and any other byte becomes 0.
      b = byte == 0 ? static_cast<uint8_t>(b == 'Z' ? 'Y' : 'Z') : static_cast<uint8_t>(b == 0);
      ++done;
    }
  }
  return a;
}

void Write(BusFolder& f, const std::string& name, const ArchiveBytes& a) {
  f.WriteFile(name, std::string(a.begin(), a.end()));
}

// The words of the line that starts with "rptctl " in text, as a shell
// would split them (the test's folders need no quoting).
std::vector<std::string> CommandIn(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("rptctl ");
    // The match must be the first thing after the indent. Messages that start with "rptctl:" do
    // not match, because a blank has to follow the word.
    if (at == std::string::npos || line.find_first_not_of(' ') != at) continue;
    std::istringstream words(line.substr(at));
    std::vector<std::string> out;
    for (std::string w; words >> w;) out.push_back(w);
    return out;
  }
  return {};
}

int WriteFrames(const std::string& trace) {
  DecodedTrace t;
  TraceDecodeProblem problem;
  // A trace that cannot be decoded marks the test as failed but does not stop it.
  EXPECT_TRUE(DecodeBusTrace(trace, t, problem)) << problem.message;
  return TraceStatsOf(t).writes;
}

TEST(CtlDryRun, ShowsWhatWouldChangeAndWritesNothing) {
  BusFolder f;
  // Two changes land on the name and on byte 8 of mode 1, which gives the two lines expected
  // below.
  Write(f, "NEW.UDT", Changed(f, 2));
  const std::string before = f.Memory();
  CtlRun r = f.Run({"-q", "program", "--dry-run", "NEW.UDT", "--trace", "t.txt"});
  EXPECT_EQ(r.code, kExitDifferent) << r.err;
  EXPECT_EQ(r.out,
            "Changes (repeater on COM1 -> file NEW.UDT):\n"
            "  Mode 1 name: \"RPT 1\" -> \"ZPT 1\"\n"
            "  Mode 1: Repeat Enable: Disabled -> Int Duplex\n");
  EXPECT_EQ(f.Memory(), before);
  EXPECT_TRUE(f.History().empty()) << "a look keeps nothing";
  // The memory alone could not show a write of equal bytes; the trace shows that no write frame
  // went out at all.
  EXPECT_EQ(WriteFrames(f.ReadFile("t.txt")), 0);

  // Nothing to change: status 0, and no terminal or --yes needed either way.
  Write(f, "SAME.UDT", Changed(f, 0));
  CtlRun same = f.Run({"-q", "program", "--dry-run", "SAME.UDT"});
  EXPECT_EQ(same.code, kExitOk) << same.err;
  EXPECT_EQ(same.out, "No changes: the repeater on COM1 holds SAME.UDT already.\n");
  EXPECT_EQ(f.Memory(), before);
}

TEST(CtlDryRun, ShowsTwentyChangesAndHowManyMore) {
  BusFolder f;
  // Nine changes each in modes 1 and 2 and eight in mode 3 make 26, six more than the preview
  // prints.
  Write(f, "NEW.UDT", Changed(f, 26));
  CtlRun r = f.Run({"-q", "program", "--dry-run", "NEW.UDT"});
  EXPECT_EQ(r.code, kExitDifferent);
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // The heading, twenty changes and the closing count: 22 lines.
  ASSERT_EQ(lines.size(), 1u + kMaxPreviewLines + 1u) << r.out;
  EXPECT_EQ(lines.back(), "  and 6 more");
}

TEST(CtlProgram, TheChangesComeBeforeTheQuestion) {
  BusFolder f;
  Write(f, "NEW.UDT", Changed(f, 1));
  f.answer = "n\n";
  const std::string before = f.Memory();
  // Without --yes the input has to pass for a terminal, or the run would be refused before it read
  // anything.
  CtlRun r = f.Run({"program", "NEW.UDT"}, true);
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_THAT(r.out, HasSubstr("Mode 1 name: \"RPT 1\" -> \"ZPT 1\""));
  // Five blocks are block 0 and the four modes.
  const size_t read = r.err.find("Read what it holds: 5 blocks");
  const size_t question = r.err.find("Program NEW.UDT");
  ASSERT_NE(read, std::string::npos) << r.err;
  EXPECT_LT(read, question);
  EXPECT_EQ(f.Memory(), before);
  EXPECT_TRUE(f.History().empty()) << "no copy for a programming that did not happen";
}

// Ctrl+C while programming: the repeater holds a part of each, and the run
// says the one command that puts back what it held; that command does.
TEST(CtlRestore, TheLineAnInterruptedProgramPrintsPutsTheOldCodeplugBack) {
  BusFolder f;
  const std::string held = f.Codeplug();
  Write(f, "NEW.UDT", Changed(f, 20));
  f.before_transfer = [&](BusHost&, std::string_view action) {
    // Set only when the programming starts, so the read before it completes and the copy exists by
    // the time of the interrupt.
    if (action == "Programming") f.interrupted = 1;
  };
  CtlRun r = f.Run({"-q", "program", "--yes", "NEW.UDT"});
  EXPECT_EQ(r.code, kExitInterrupted) << r.err;
  // Block 1 went over before the stop and holds changes, so the repeater no longer matches its old
  // codeplug.
  EXPECT_NE(f.Codeplug(), held);
  EXPECT_THAT(r.err, HasSubstr("interrupted after block 1 of 5: the repeater may hold a part "
                                    "of NEW.UDT; what it held before is in history/"));
  std::vector<std::string> command = CommandIn(r.err_raw);
  // The five words are rptctl, -C, the folder, restore and the file; no port or device was given,
  // so none is printed.
  ASSERT_EQ(command.size(), 5u) << r.err;
  EXPECT_EQ(command[1], "-C");
  EXPECT_EQ(command[2], f.dir);
  EXPECT_EQ(command[3], "restore");
  EXPECT_THAT(command[4], testing::MatchesRegex("history/[0-9]{8}-[0-9]{6}-before\\.UDT"));

  HistoryIndex index = IndexOf(f);
  ASSERT_EQ(index.entries.size(), 2u);
  // The first entry is the before-copy; the unfinished programming has a line of its own but no
  // file.
  EXPECT_EQ(index.entries[1].result, "interrupted");
  EXPECT_EQ(index.entries[1].file, "");

  // Both have to be cleared, or the restoring run would be interrupted in the same way.
  f.before_transfer = nullptr;
  f.interrupted = 0;
  // The printed command leaves out --yes, and this run has no terminal to be asked on.
  command.insert(command.end(), {"--yes", "-q"});
  CtlRun back = f.RunWords(command, false);
  EXPECT_EQ(back.code, kExitOk) << back.err;
  EXPECT_EQ(f.Codeplug(), held);
}

TEST(CtlRestore, WithoutAFileTakesTheNewestBeforeCopy) {
  BusFolder f;
  const std::string held = f.Codeplug();
  Write(f, "A.UDT", Changed(f, 1));
  ASSERT_EQ(f.Run({"-q", "program", "--yes", "A.UDT"}).code, kExitOk);
  const std::string a = f.Codeplug();
  // Built from what the repeater holds now, which is A: the name of mode 1 goes on from "ZPT 1" to
  // "YPT 1", so B differs from A and from the first codeplug.
  Write(f, "B.UDT", Changed(f, 3));
  ASSERT_EQ(f.Run({"-q", "program", "--yes", "B.UDT"}).code, kExitOk);
  // The newest copy is of A, as the repeater held it before B went over it.
  f.answer = "y\n";
  CtlRun r = f.Run({"restore"}, true);
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(f.Codeplug(), a);
  EXPECT_THAT(r.err, HasSubstr("restoring the newest copy of what the repeater held: history/"));
  EXPECT_THAT(r.err, HasSubstr("Restore history/"));
  // The description is the default one, as a before-copy is made from the repeater's image and not
  // from a named file.
  EXPECT_THAT(r.err, HasSubstr("-before.UDT (4 modes, \"REPEATER\") into the repeater on COM1"));
  // And what it held before the restore is kept too: one more restore undoes it.
  ASSERT_EQ(f.Run({"-q", "restore", "--yes"}).code, kExitOk);
  EXPECT_NE(f.Codeplug(), a);
  EXPECT_NE(f.Codeplug(), held);
}

TEST(CtlRestore, WithNothingToRestoreSaysWhatToGive) {
  BusFolder f;
  // With --yes given, the missing copy is the only reason left to refuse.
  CtlRun r = f.Run({"restore", "--yes"});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_THAT(r.err,
              HasSubstr("no ...-before.UDT in history to restore; name the FILE to restore"));
  BusFolder off("HISTORY = off\n");
  EXPECT_THAT(off.Run({"restore", "--yes"}).err, HasSubstr("HISTORY is off in HOST.INI"));
}

TEST(CtlProgram, AReadBackThatDiffersSaysHowToPutTheOldOneBack) {
  BusFolder f;
  Write(f, "NEW.UDT", Changed(f, 1));
  f.before_transfer = [](BusHost& p, std::string_view action) {
    if (action == "Programming")
      VirtualRepeaterOf(p, 0)->test.corrupted_write_address = kCodeplugBusAddress + 2 * 32 + 5;
  };
  CtlRun r = f.Run({"-q", "program", "--yes", "NEW.UDT"});
  EXPECT_EQ(r.code, kExitDifferent) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Read back (file NEW.UDT -> repeater on COM1):\n  Mode 2 name: "));
  EXPECT_THAT(r.err, HasSubstr("the repeater does not hold what was programmed; what it "
                                    "held before is in history/"));
  EXPECT_EQ(CommandIn(r.err_raw).size(), 5u) << r.err;
  HistoryIndex index = IndexOf(f);
  ASSERT_EQ(index.entries.size(), 2u);
  EXPECT_EQ(index.entries[0].result, "before");
  EXPECT_EQ(index.entries[1].result, "differs");
  // All blocks were sent, so this record has a file, unlike that of an interrupted run.
  EXPECT_THAT(index.entries[1].file, HasSubstr("-programmed.UDT"));
}

TEST(CtlProgram, ACopyNotAskedForGivesNoRestoreLine) {
  BusFolder f;
  Write(f, "NEW.UDT", Changed(f, 1));
  f.before_transfer = [&](BusHost&, std::string_view action) {
    if (action == "Programming") f.interrupted = 1;
  };
  // The same interrupt as in the restore test, but without a copy there is nothing a command could
  // put back.
  CtlRun r = f.Run({"-q", "program", "--yes", "--no-backup", "NEW.UDT"});
  EXPECT_EQ(r.code, kExitInterrupted);
  EXPECT_THAT(r.err, HasSubstr("no copy of what it held was kept (--no-backup)"));
  EXPECT_TRUE(CommandIn(r.err_raw).empty());
}

TEST(RestoreCommand, NamesTheFolderPortAndDeviceQuotedForTheShell) {
  CtlOptions opt;
  // Options that are not set leave no trace in the command.
  EXPECT_EQ(RestoreCommand(opt, "history/X-before.UDT"), "rptctl restore history/X-before.UDT");
  opt.folder = "/srv/site one";
  opt.port = "COM2";
  opt.device = "virtual:pl2303";
  // Only words that need it are quoted: the blank in the folder calls for quotes, the colon in the
  // device does not. The apostrophe closes the quoted part, stands escaped, and a new quoted part
  // follows.
  EXPECT_EQ(RestoreCommand(opt, "it's.UDT"),
            "rptctl -C '/srv/site one' --port COM2 --device virtual:pl2303 restore 'it'\\''s.UDT'");
}

}  // namespace
