// rptctl against the virtual repeater, on the virtual clock: each run is a
// fresh program whose repeater keeps its memory in the folder's file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ctl/codeplug_fields.h"
#include "ctl/codeplug_text.h"
#include "ctl/ctl_bus_test_fixture.h"
#include "protocol/bus_protocol.h"
#include "repeater/repeater_memory.h"
#include "repeater/virtual_backend.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The count byte is N, the number of the last block, so 4 modes make 5 blocks. The cast keeps a
// count above 127 from turning negative where char is signed.
int ModeCountOf(const BusFolder& f) { return static_cast<uint8_t>(f.Memory()[kBlockCountBusAddress]); }

// Three reads of the same repeater: to an archive with a description, to a text file, and to the
// standard output. The codeplug is taken from the memory file beforehand, so the archive is
// compared with what the repeater held and not with another reading.
TEST(CtlRead, ToAnArchiveAndToTheTextForm) {
  BusFolder f;
  const std::string codeplug = f.Codeplug();
  CtlRun r = f.Run({"read", "-o", "R.UDT", "--description", "CUSTOMER 7"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  std::string archive = f.ReadFile("R.UDT");
  ASSERT_EQ(archive.size(), kArchiveRecordSize);
  EXPECT_EQ(archive.substr(0, codeplug.size()), codeplug);
  EXPECT_EQ(DescriptionText(Bytes(archive)), "CUSTOMER 7");
  // The error output is no terminal here, so each block has a line of its own, counted from 1
  // although the blocks themselves count from 0.
  EXPECT_THAT(r.err, HasSubstr("Reading block 1 of 5\nReading block 2 of 5\n"));
  EXPECT_THAT(r.err, HasSubstr("Read 5 blocks, controller version 2.5\n"));
  ASSERT_EQ(f.History().size(), 1u);
  // The runs are on the virtual clock, which makes the start of the record's name the same each
  // time.
  EXPECT_THAT(f.History()[0], HasSubstr("20000101-0016"));
  EXPECT_THAT(f.History()[0], HasSubstr("-read.UDT"));

  CtlRun t = f.Run({"read", "-o", "r.toml"});
  ASSERT_EQ(t.code, kExitOk) << t.err;
  // The later reads give no description, so the expected archive is the first one with its
  // description area, from the length on, replaced by the default.
  ArchiveBytes same = Bytes(archive);
  auto area = DescriptionArea(kDefaultDescription);
  std::copy(area.begin(), area.end(), same.begin() + kArchiveDescriptionLengthOffset);
  EXPECT_EQ(f.ReadFile("r.toml"), CodeplugToText(same));
  // Without -o the text goes to the standard output, and with -q a read that goes through leaves
  // the error output empty.
  CtlRun s = f.Run({"-q", "read"});
  EXPECT_EQ(s.out, CodeplugToText(same)) << "the text form on the standard output";
  EXPECT_EQ(s.err, "");
}

struct UnwritableOutput {
  const char* output;
  const char* why;
};

// Found out before the line is opened, not after the whole codeplug has
// been read and kept in the history folder.
TEST(CtlRead, AnOutputThatCannotBeWrittenIsRefusedBeforeReading) {
  BusFolder f;
  // A folder whose name ends in .UDT passes the check of the name, so the case reaches the check
  // of the place.
  std::filesystem::create_directories(f.Path("SUB.UDT"));
  std::filesystem::create_directories(f.Path("locked"));
  std::filesystem::permissions(f.Path("locked"), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
  // Asks the system whether the permissions hold for this user. Where they do not, the locked case
  // is skipped below, because the write would go through.
  const bool locked_holds = ::access(f.Path("locked").c_str(), W_OK) != 0;  // not as root
  f.WriteFile("notes.txt", "x");
  const UnwritableOutput cases[] = {
      {"nodir/R.UDT", "-o nodir/R.UDT: the folder nodir does not exist; nothing was read"},
      {"nodir/r.toml", "-o nodir/r.toml: the folder nodir does not exist; nothing was read"},
      {"SUB.UDT", "-o SUB.UDT: is a folder; give a file name; nothing was read"},
      {"notes.txt/R.UDT", "-o notes.txt/R.UDT: notes.txt is not a folder; nothing was read"},
      {"locked/R.UDT", "-o locked/R.UDT: the folder locked cannot be written"},
  };
  for (const UnwritableOutput& c : cases) {
    if (std::string(c.output).starts_with("locked") && !locked_holds) continue;
    CtlRun r = f.Run({"read", "-o", c.output});
    EXPECT_EQ(r.code, kExitUsage) << c.output;
    EXPECT_THAT(r.err, HasSubstr(c.why));
    // No progress line and no history record together show that the run stopped before the
    // transfer.
    EXPECT_THAT(r.err, Not(HasSubstr("Reading"))) << c.output;
    EXPECT_TRUE(f.History().empty()) << c.output;
  }
  std::filesystem::permissions(f.Path("locked"), std::filesystem::perms::owner_all);
}

// The history is set to a plain file, so no record can be made in it. The read still succeeds and
// writes its output; -q holds back the progress but not the warning.
TEST(CtlRead, AHistoryNotKeptIsWarnedOfEvenWithQuiet) {
  BusFolder f("HISTORY = histfile\n");
  f.WriteFile("histfile", "not a folder");
  CtlRun r = f.Run({"-q", "read", "-o", "R.UDT"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(f.Exists("R.UDT"));
  EXPECT_THAT(r.err, HasSubstr("rptctl: warning: History not kept"));
  EXPECT_THAT(r.err, Not(HasSubstr("Reading block"))) << "the progress is still kept back";
}

TEST(CtlRead, TheLinesNoticesAreWarnedOfWhenTheRunGoesThrough) {
  // The extra line follows the fixture's own VIRTUAL.MEMORY, and the warning expected below names
  // small.mem, so the later setting is the one used.
  BusFolder f("VIRTUAL.MEMORY = small.mem\n");
  f.WriteFile("small.mem", std::string(1000, '\0'));
  CtlRun r = f.Run({"-q", "read", "-o", "R.UDT"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_THAT(r.err, HasSubstr("rptctl: warning: VIRTUAL.MEMORY = small.mem: not 65536 bytes"));
  // The file of the wrong size is left as it was: a run that wrote a whole memory back would have
  // made it 65536 bytes.
  EXPECT_EQ(f.ReadFile("small.mem").size(), 1000u);
}

// With the standard output closed the answer could go nowhere: refused
// before the repeater is read, unless it goes to a file.
TEST(CtlRead, AClosedStandardOutputIsRefusedBeforeTheRepeaterIsRead) {
  BusFolder f;
  f.output_closed = true;
  // X.UDT is not in the folder, yet the message expected is the one about the closed output, so
  // that check has to come before the files are loaded.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"read"}, {"read", "-o", "-"}, {"verify", "X.UDT"},
        {"program", "--dry-run", "X.UDT"}, {"probe"}, {"history"}}) {
    std::vector<std::string> words = {"rptctl", "-C", f.dir};
    words.insert(words.end(), args.begin(), args.end());
    CtlRun r = f.RunWords(words, false);
    EXPECT_EQ(r.code, kExitUsage) << args[0];
    EXPECT_THAT(r.err, HasSubstr("rptctl: the standard output is closed, so " + args[0] +
                                      " could not give its answer; nothing was done"));
    EXPECT_THAT(r.err, Not(HasSubstr("Reading"))) << args[0];
  }
  EXPECT_TRUE(f.History().empty());
  // The standard output is still closed for this run, which succeeds because its answer goes to
  // R.UDT.
  CtlRun to_file = f.Run({"-q", "read", "-o", "R.UDT"});
  EXPECT_EQ(to_file.code, kExitOk) << to_file.err;
  EXPECT_TRUE(f.Exists("R.UDT"));
}

// rptprog lists only 1 to 8 capitals and digits with .UDT in its data
// directory (here C:, the folder itself): anything else is warned of once.
TEST(CtlRead, AnArchiveRptprogWillNotListIsWarnedOfOnce) {
  BusFolder f;
  std::filesystem::create_directory(f.Path("sub"));
  // The cases break one condition each: small letters, nine characters, a folder below the data
  // directory, and a hyphen. GOOD1.UDT meets them all and must not be warned of.
  struct Case {
    const char* output;
    bool warned;
  } cases[] = {
      {"GOOD1.UDT", false}, {"lower.udt", true}, {"NINECHARS.UDT", true},
      {"sub/GOOD2.UDT", true}, {"A-B.UDT", true},
  };
  for (const Case& c : cases) {
    CtlRun r = f.Run({"-q", "read", "-o", c.output});
    ASSERT_EQ(r.code, kExitOk) << c.output << r.err;
    const std::string warning = "rptctl: warning: rptprog will not list " + std::string(c.output) +
                                ": it lists only names of 1 to 8 capitals and digits ending in "
                                ".UDT in its data directory, C: (";
    // Compared with c.warned, so a warning for a good name fails the test just as a missing one
    // does.
    EXPECT_EQ(r.err.find(warning) != std::string::npos, c.warned) << c.output << r.err;
    // With -q little but the warning is left on the error output, so a limit on its line breaks
    // catches one given again and again.
    EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
  }
  // The text form is no archive for rptprog: nothing to say.
  EXPECT_EQ(f.Run({"-q", "read", "-o", "r.toml"}).err, "");
}

TEST(CtlRead, OnATerminalTheProgressIsOneLineThatUpdates) {
  BusFolder f;
  f.error_terminal = true;
  CtlRun r = f.Run({"read", "-o", "R.UDT"});
  ASSERT_EQ(r.code, kExitOk);
  EXPECT_THAT(r.err, HasSubstr("\rReading block 1 of 5, "));
  // The carriage return straight after "s left" shows that the second block is written over the
  // first with no line break between them.
  EXPECT_THAT(r.err, HasSubstr(" s left\rReading block 2 of 5, "));
  EXPECT_THAT(r.err, HasSubstr("\rRead 5 blocks, controller version 2.5"));
  EXPECT_THAT(r.err, Not(HasSubstr("block 1 of 5\n")));
}

// Follows one programming from start to end: the backup read, the list of changes, the
// programming, the reading back and the two history records. A separate verify then confirms the
// result.
TEST(CtlProgram, KeepsWhatTheRepeaterHeldThenProgramsAndVerifies) {
  BusFolder f;
  const std::string factory = f.Codeplug();
  ASSERT_EQ(f.Run({"-q", "read", "-o", "R.UDT"}).code, kExitOk);
  std::string text = f.ReadFile("R.UDT");
  ArchiveBytes a = Bytes(text);
  // Block 0 comes before the modes, so mode 2 is block 2 and its byte 8 is at 2 * kBlockSize + 8.
  a[2 * kBlockSize + 8] = 2;  // mode 2: Repeat Enable Disabled
  a[kFrequencyRangeByte] = 1;
  f.WriteFile("shop.toml", CodeplugToText(a));
  // The read that supplied the file left a record of its own. Without this the count of records
  // below would be 3 and not 2.
  std::filesystem::remove_all(f.Path("history"));

  CtlRun r = f.Run({"program", "shop.toml", "--yes"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Reading what it holds: block 5 of 5\n"));
  EXPECT_THAT(r.err, HasSubstr("rptctl: kept what the repeater held (5 blocks) in history/"));
  // What would change, before anything is written.
  EXPECT_EQ(r.out,
            "Changes (repeater on COM1 -> file shop.toml):\n"
            "  Mode 2: Repeat Enable: Int Duplex -> Disabled\n");
  EXPECT_THAT(r.err, HasSubstr("Programming block 5 of 5\nProgrammed 5 blocks\n"));
  EXPECT_THAT(r.err, HasSubstr("Verifying block 5 of 5\nRead back 5 blocks\n"));
  EXPECT_THAT(r.err, HasSubstr("programmed and verified: the repeater holds shop.toml"));
  // The fixture sorts by name, which puts the record from before the programming first and the
  // programmed one second.
  std::vector<std::string> history = f.History();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_THAT(history[0], HasSubstr("-before.UDT"));
  EXPECT_THAT(history[1], HasSubstr("-programmed.UDT"));
  EXPECT_EQ(f.ReadFile("history/" + history[0]).substr(0, factory.size()), factory);

  // The bytes were edited without their checksum. It has to be set here as programming sets it, or
  // the comparison with the repeater's memory would not hold. The edit left the number of blocks
  // alone, so factory.size() still gives the length to compare.
  CodeplugImage want = ImageOf(a);
  SetChecksum(want);
  EXPECT_EQ(f.Codeplug(), std::string(want.bytes.begin(), want.bytes.begin() + factory.size()));
  CtlRun v = f.Run({"verify", "shop.toml"});
  EXPECT_EQ(v.code, kExitOk) << v.err;
  // Without --json a verify that finds no difference prints nothing on the standard output; its
  // answer is the exit status and a note on the error output.
  EXPECT_EQ(v.out, "");
}

// The site file changes one name in the base. The two have to be taken as one codeplug by the
// question, the programming and the verify alike, and be named together in the messages.
TEST(CtlProgram, ABaseAndASiteFileAreProgrammedAndVerifiedAsOne) {
  BusFolder f;
  ASSERT_EQ(f.Run({"-q", "read", "-o", "base.toml"}).code, kExitOk);
  f.WriteFile("site.toml", "[[mode]]\nnumber = 2\nname = \"SITE 2\"\n");
  f.answer = "y\n";
  // The last argument makes the input a terminal, so the question is asked and answered from
  // f.answer.
  CtlRun r = f.Run({"program", "base.toml", "site.toml"}, true);
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Program base.toml + site.toml (4 modes, \"REPEATER\") into the "
                               "repeater on COM1 = virtual? [y/N] "));
  EXPECT_THAT(r.err,
              HasSubstr("programmed and verified: the repeater holds base.toml + site.toml"));
  // Mode 2's block starts with its name, 8 characters long: "SITE 2" has 6 and is filled up with 2
  // blanks.
  EXPECT_EQ(f.Codeplug().substr(2 * kBlockSize, 8), "SITE 2  ");

  CtlRun same = f.Run({"verify", "base.toml", "site.toml"});
  EXPECT_EQ(same.code, kExitOk) << same.err;
  EXPECT_THAT(same.err, HasSubstr("the repeater holds base.toml + site.toml (5 blocks)"));
  // The counter-check: against the base alone, the name from the site file is the one difference,
  // which shows that the verify above did take both files into account.
  CtlRun base = f.Run({"verify", "base.toml"});
  EXPECT_EQ(base.code, kExitDifferent);
  EXPECT_EQ(base.out,
            "Differences (file base.toml -> repeater on COM1):\n"
            "  Mode 2 name: \"TALKARND\" -> \"SITE 2\"\n");
}

TEST(CtlVerify, AChangedByteIsNamedAsItsField) {
  BusFolder f;
  ASSERT_EQ(f.Run({"-q", "read", "-o", "R.UDT"}).code, kExitOk);
  // R.UDT was read from this same memory, so the byte changed here is the only one in which the
  // repeater and the file differ.
  f.PokeMemory(kCodeplugBusAddress + 3 * kBlockSize + 13, 2);  // mode 3: Code Select
  CtlRun v = f.Run({"verify", "R.UDT"});
  EXPECT_EQ(v.code, kExitDifferent);
  EXPECT_THAT(v.out, HasSubstr("Mode 3: Code Select: "));
  EXPECT_THAT(v.out, HasSubstr(" -> Coded\n"));
  EXPECT_THAT(v.err, HasSubstr("the repeater does not hold R.UDT"));
}

// One byte other than the file's in block 0 alone, or in block N (the
// last the count sends) alone: the bytes decide, whatever the fields say.
TEST(CtlVerify, ADifferenceInTheFirstOrTheLastBlockAloneIsADifference) {
  // The two ends of the range that is compared: a comparison that started at block 1, or stopped
  // one block early, would miss these changes.
  struct Case { int block, byte; } cases[] = {
      {0, kFrequencyRangeByte}, {0, kBlockSize - 1}, {4, 0}, {4, kBlockSize - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "block " << c.block << " byte " << c.byte);
    // A fresh folder for each case, so that the byte changed in one does not also count as the
    // difference in the next.
    BusFolder f;
    ASSERT_EQ(f.Run({"-q", "read", "-o", "R.UDT"}).code, kExitOk);
    // Block 4 is the last one only while the repeater has 4 modes; with another count the cases
    // would no longer test the end of the range. The verify that follows shows that file and
    // repeater agree before the byte is changed.
    ASSERT_EQ(ModeCountOf(f), 4);
    ASSERT_EQ(f.Run({"-q", "verify", "R.UDT"}).code, kExitOk);
    const size_t at = kCodeplugBusAddress + static_cast<size_t>(c.block * kBlockSize + c.byte);
    // Flipping one bit gives another value whatever the byte held: 0x20 becomes 0x21 and 0x21
    // becomes 0x20. Writing a fixed value could leave the memory as it was.
    f.PokeMemory(at, static_cast<uint8_t>(f.Memory()[at] ^ 0x01));
    CtlRun v = f.Run({"verify", "R.UDT"});
    EXPECT_EQ(v.code, kExitDifferent) << v.err;
    EXPECT_THAT(v.err, HasSubstr("the repeater does not hold R.UDT"));
    // Holds even for a byte that no field describes, since VerbVerify then names the block.
    EXPECT_NE(v.out, "");  // and says where
  }
}

TEST(CtlProgram, AskedOnATerminalAndRefusedWithoutOne) {
  BusFolder f;
  ASSERT_EQ(f.Run({"-q", "read", "-o", "R.UDT"}).code, kExitOk);
  ArchiveBytes a = Bytes(f.ReadFile("R.UDT"));
  // Makes the file differ from the repeater, so that the unchanged memory after a refusal and the
  // changed one after "yes" both mean something.
  a[kFrequencyRangeByte] ^= 1;
  f.WriteFile("NEW.UDT", std::string(a.begin(), a.end()));
  const std::string before = f.Memory();

  // With neither --yes nor a terminal there is no one to ask, and the run is refused as a usage
  // error instead of going ahead.
  CtlRun no_terminal = f.Run({"program", "NEW.UDT"});
  EXPECT_EQ(no_terminal.code, kExitUsage);
  EXPECT_THAT(no_terminal.err, HasSubstr("the input is not a terminal"));
  f.answer = "n\n";
  CtlRun declined = f.Run({"program", "NEW.UDT"}, true);
  EXPECT_EQ(declined.code, kExitUsage);
  EXPECT_THAT(declined.err,
              HasSubstr("Program NEW.UDT (4 modes, \"REPEATER\") into the repeater on "
                        "COM1 = virtual? [y/N] "));
  EXPECT_THAT(declined.err, HasSubstr("not confirmed; nothing was programmed"));
  EXPECT_EQ(f.Memory(), before);

  f.answer = "yes\n";
  // With -q the answer is still taken from the terminal, and the whole word "yes" counts as a
  // confirmation.
  CtlRun yes = f.Run({"-q", "program", "NEW.UDT"}, true);
  EXPECT_EQ(yes.code, kExitOk) << yes.err;
  EXPECT_NE(f.Memory(), before);
}

TEST(CtlProgram, AFailedProgramKeepsTheBeforeFileAndExitsThree) {
  BusFolder f;
  // The backup read goes through; then the repeater holds the busy line
  // after every frame that expects no reply, and programming fails.
  f.before_transfer = [](BusHost& p, std::string_view action) {
    // The action's name picks the transfer: the read before programming has another one and runs
    // undisturbed, so the backup is whole when the failure comes.
    if (action == "Programming") VirtualRepeaterOf(p, 0)->settings.busy = VirtualBusy::kAfterWrite;
  };
  ArchiveBytes a = DefaultArchive();
  f.WriteFile("NEW.UDT", std::string(a.begin(), a.end()));
  const std::string factory = f.Codeplug();
  CtlRun r = f.Run({"-q", "program", "NEW.UDT", "--yes"});
  EXPECT_EQ(r.code, kExitBus) << r.err;
  std::vector<std::string> history = f.History();
  // The backup alone: a programming that failed leaves no "-programmed" record, and the one that
  // is there must hold the repeater's bytes from before.
  ASSERT_EQ(history.size(), 1u);
  EXPECT_THAT(history[0], HasSubstr("-before.UDT"));
  EXPECT_EQ(f.ReadFile("history/" + history[0]).substr(0, factory.size()), factory);
  EXPECT_THAT(r.err,
              HasSubstr("bus failure: busy after write (code 9) at the transfer start frame, "
                        "before any block, COM1 = virtual"));
  EXPECT_THAT(r.err, HasSubstr("what it held before is in history/" + history[0]));
  // The command that puts it back stands whole on a line of its own.
  EXPECT_THAT(r.err_raw, HasSubstr("\n  to put it back:\n    rptctl -C " + f.dir +
                               " restore history/" + history[0] + "\n"));
}

// With the history off there would be no copy to put back, so --yes alone is not enough and the
// memory must stay as it was. The same file goes through once --no-backup gives up that copy in so
// many words.
TEST(CtlProgram, NoHistoryNoProgrammingUnlessAskedFor) {
  BusFolder f("HISTORY = off\n");
  ArchiveBytes a = DefaultArchive();
  f.WriteFile("NEW.UDT", std::string(a.begin(), a.end()));
  const std::string before = f.Memory();
  CtlRun r = f.Run({"program", "NEW.UDT", "--yes"});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_THAT(r.err, HasSubstr("HISTORY is off"));
  EXPECT_EQ(f.Memory(), before);
  EXPECT_EQ(f.Run({"-q", "program", "NEW.UDT", "--yes", "--no-backup", "--no-verify"}).code,
            kExitOk);
  EXPECT_NE(f.Memory(), before);
}

TEST(CtlProbe, NamesWhatIsWrongWithTheLine) {
  // One probe on a line set up by the extra HOST.INI lines and the arguments, with the exit status
  // and a piece of the text it must give.
  struct Case {
    std::string host_ini;
    std::vector<std::string> args;
    int code;
    const char* text;
  };
  // The exit status tells the kinds of trouble apart: kExitBus when the line opened but the
  // repeater's answer failed, kExitUsage for an adapter model that does not exist, and kExitLine
  // for a device that is missing.
  const Case cases[] = {
      {"", {"probe"}, kExitOk, "COM1 = virtual: the repeater answers; controller version 2.5\n"},
      {"VIRTUAL.POWER = off\n",
       {"probe"},
       kExitBus,
       "COM1 = virtual: no echo (code 8) reading the controller version at 8002: nothing answers"},
      {"VIRTUAL.BUSY = stuck\n", {"probe"}, kExitBus, "busy line locked (code 7)"},
      {"VIRTUAL.BADCHECK = 1\n", {"probe"}, kExitBus, "bad check (code 3)"},
      {"VIRTUAL.DROP = 1\n", {"probe"}, kExitBus, "no reply (code 5)"},
      {"",
       {"--device", "virtual:PL2303", "probe"},
       kExitOk,
       "COM1 = virtual:pl2303: the repeater answers; controller version 2.5\n"},
      {"", {"probe"}, kExitOk, "frames          paced: each byte after its echo (by the line)\n"},
      {"",
       {"--device", "virtual:cp210x", "probe"},
       kExitOk,
       "frames          whole: one write a frame (by the line)\n"
       "real time       not asked for in this run\n"},
      {"FRAMES = whole\nLATENCY = off\n",
       {"probe"},
       kExitOk,
       "frames          whole: one write a frame (HOST.INI FRAMES)\n"
       "real time       off (HOST.INI LATENCY = off)\n"
       "wake-up latency off (HOST.INI LATENCY = off)\n"},
      {"",
       {"--device", "virtual:ftdi-16ms", "probe"},
       kExitBus,
       "latency timer"},
      {"",
       {"--device", "virtual:usb9", "probe"},
       kExitUsage,
       "--device virtual:usb9: no such adapter model (one of ideal, ftdi, ftdi-16ms"},
      {"",
       {"--device", "/nonexistent/ttyUSB9", "probe"},
       kExitLine,
       "COM1 = /nonexistent/ttyUSB9: missing: no such device"},
  };
  for (const Case& c : cases) {
    BusFolder f(c.host_ini);
    std::vector<std::string> words = {"rptctl", "-C", f.dir};
    words.insert(words.end(), c.args.begin(), c.args.end());
    CtlRun r = f.RunWords(words, false);
    EXPECT_EQ(r.code, c.code) << c.text << "\n" << r.err;
    // An answer goes to the standard output and a failure to the error output, so the two are
    // searched together and one table serves both.
    EXPECT_THAT(r.out + r.err, HasSubstr(c.text));
  }
}

// What the probe's open of the line got, as the program's main asks for it.
TEST(CtlProbe, SaysWhatTheOpenLineWasGranted) {
  BusFolder f;
  f.realtime_wanted = true;
  CtlRun r = f.Run({"probe"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  // Whether real time is granted depends on the rights of whoever runs the test, so both outcomes
  // are accepted. What must not appear is the "not asked for" of the runs above.
  EXPECT_THAT(r.out, ::testing::ContainsRegex(
                         "real time       (priority [0-9]+ while a line is open|not granted)"));
  EXPECT_THAT(r.out, ::testing::ContainsRegex("wake-up latency (held at 0|not held)"));
}

TEST(CtlInterrupt, CtrlCStopsBetweenBlocksWritesNothingAndExits130) {
  BusFolder f;
  // Set before the run starts, and still the first block is finished: the request is heeded
  // between blocks, not in the middle of one.
  f.interrupted = 1;
  CtlRun r = f.Run({"read", "-o", "R.UDT", "--trace", "trace.txt"});
  EXPECT_EQ(r.code, kExitInterrupted);
  EXPECT_THAT(
      r.err,
      HasSubstr(
          "Reading block 1 of 5\nrptctl: interrupted after block 1 of 5: nothing was written"));
  EXPECT_FALSE(f.Exists("R.UDT"));
  EXPECT_TRUE(f.History().empty());
  // The end frame went out and the line was put back.
  std::string trace = f.ReadFile("trace.txt");
  // Keeps the subtraction below from wrapping on a trace that is too short.
  ASSERT_GT(trace.size(), 7u);
  EXPECT_EQ(trace.substr(trace.size() - 7), " CLOSE\n");
  EXPECT_THAT(trace, HasSubstr(" TX 01\n"));  // the end frame, 01 00 03 08
  EXPECT_THAT(trace.substr(trace.size() - 200), HasSubstr(" TX 78\n"));

  const std::string before = f.Memory();
  ArchiveBytes a = DefaultArchive();
  f.WriteFile("NEW.UDT", std::string(a.begin(), a.end()));
  // The interruption is still set, so it stops the read that comes before programming. The "5"
  // shows it: that is the repeater's number of blocks, while the default archive with its 1 mode
  // has 2. Nothing had been sent to the repeater's memory, hence "nothing was programmed".
  CtlRun p = f.Run({"program", "NEW.UDT", "--yes"});
  EXPECT_EQ(p.code, kExitInterrupted);
  EXPECT_THAT(p.err, HasSubstr("interrupted after block 1 of 5: nothing was programmed"));
  EXPECT_EQ(f.Memory(), before);
}

// The question before programming and the message of an interrupted
// programming both name the file, the device and the history; with long
// ones they are broken into lines, and the fixture sees every line fit.
TEST(CtlProgram, TheQuestionAndAnInterruptedProgrammingFitTheTerminal) {
  BusFolder f;
  const std::string name = "a-codeplug-whose-name-alone-takes-up-most-of-a-line-of-the-terminal.UDT";
  ArchiveBytes a = DefaultArchive();
  f.WriteFile(name, std::string(a.begin(), a.end()));
  f.answer = "y\n";
  // Setting the interruption when the programming starts lets the backup read finish first. The
  // run then stops with blocks already sent, which is the case in which the repeater may hold a
  // part of the file.
  f.before_transfer = [&f](BusHost&, std::string_view action) {
    if (action == "Programming") f.interrupted = 1;
  };
  CtlRun r = f.Run({"program", name}, true);
  EXPECT_EQ(r.code, kExitInterrupted) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Program " + name + " (1 mode, "));
  EXPECT_THAT(r.err, HasSubstr(") into the repeater on COM1 = virtual? [y/N] "));
  // Unlike an interruption during the backup read, this one cannot say that nothing was
  // programmed, so it has to point to the record of what was there before.
  EXPECT_THAT(r.err, HasSubstr("the repeater may hold a part of " + name +
                               "; what it held before is in history/"));
}

}  // namespace
