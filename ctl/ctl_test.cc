// rptctl from its command line, for the verbs that need no bus.
#include "ctl/ctl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ctl/codeplug_fields.h"
#include "ctl/codeplug_text.h"
#include "ctl/ctl_command_line.h"
#include "ctl/ctl_test_fixture.h"

namespace {

using ::testing::HasSubstr;

// Keeps zero bytes too, since it copies by length; the result can be written with WriteFile and
// compared with ReadFile byte for byte.
std::string ArchiveText(const ArchiveBytes& a) { return std::string(a.begin(), a.end()); }

// Brings an edited archive back into agreement with itself. The checksum goes last because
// SyncModeBlocks can change the image it is taken over. Only the image is copied back, so archive
// bytes beyond it stay as the test left them.
ArchiveBytes Sealed(ArchiveBytes a) {
  CodeplugImage im = ImageOf(a);
  SyncModeBlocks(im);
  SetChecksum(im);
  std::copy(im.bytes.begin(), im.bytes.end(), a.begin());
  return a;
}

// An archive that differs from the default in its mode count, in one byte of mode 3 and in a
// hidden flag. A mode's block starts at its number times kBlockSize, block zero holding the global
// bytes. Sealing comes last, after the edits it has to account for.
ArchiveBytes ThreeModes() {
  ArchiveBytes a = DefaultArchive();
  a[kModeCountByte] = 3;
  a[3 * kBlockSize + 8] = 2;
  a[5] = 1;  // a hidden flag
  return Sealed(a);
}

TEST(CtlCommandLine, HelpNamesEveryCommandAndTheExitStatus) {
  CtlFixture f;
  CtlRun r = f.RunPlain({"--help"});
  EXPECT_EQ(r.code, kExitOk);
  // The newline and two blanks before the verb and the blank after it match an entry of the
  // command list, not a mention inside a sentence. Walking kCtlVerbs makes a verb added there
  // without a help entry fail here.
  for (const char* verb : kCtlVerbs)
    EXPECT_THAT(r.out, HasSubstr(std::string("\n  ") + verb + " "));
  EXPECT_THAT(r.out, HasSubstr("Usage: rptctl [OPTIONS] COMMAND"));
  EXPECT_THAT(r.out, HasSubstr("Exit status: 0 done, 1 the codeplugs differ"));
  EXPECT_EQ(r.err, "");
  for (const char* verb : kCtlVerbs) {
    CtlRun v = f.RunPlain({verb, "--help"});
    EXPECT_EQ(v.code, kExitOk) << verb;
    EXPECT_THAT(v.out, HasSubstr(std::string("Usage: rptctl ") + verb)) << verb;
    EXPECT_THAT(v.out, HasSubstr("Every command also takes -C FOLDER")) << verb;
    std::istringstream lines(v.out);
    for (std::string line; std::getline(lines, line);)
      EXPECT_LE(line.size(), 80u) << verb << ": " << line;
  }
}

struct UsageCase {
  std::vector<std::string> args;
  const char* message;
};

// A bad --port points to the general help whether it stands before or after the verb, while a
// missing argument of diff points to diff's own help. Messages are looked for as parts of the
// error text, but the standard output must be quite empty.
TEST(CtlCommandLine, UsageErrorsExitTwoAndSayWhatIsWrong) {
  const UsageCase cases[] = {
      {{}, "rptctl: which command? read, program, verify"},
      {{"frob"}, "rptctl: \"frob\" is not a command; the commands are read"},
      {{"diff", "a.UDT"}, "rptctl: B is required\n(see rptctl diff --help)"},
      {{"import", "a.toml"}, "--output is required"},
      {{"--port", "COM3", "info"}, "COM3 not in {COM1,COM2}\n(see rptctl --help)"},
      {{"info", "--port", "COM3"}, "COM3 not in {COM1,COM2}\n(see rptctl --help)"},
      {{"export", "a.UDT", "--bogus"}, "--bogus"},
  };
  CtlFixture f;
  for (const UsageCase& c : cases) {
    // RunPlain takes an initializer list, which a vector from the table cannot stand in for, so
    // the words are put together here.
    std::vector<std::string> words = {"rptctl"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    CtlRun r = f.RunWords(words, false);
    EXPECT_EQ(r.code, kExitUsage) << c.message;
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(r.out, "");
  }
}

TEST(CtlCommandLine, GlobalOptionsMayFollowTheCommand) {
  CtlFixture f;
  f.WriteFile("a.UDT", ArchiveText(DefaultArchive()));
  // The output name is relative, so finding a.toml in the scratch folder shows that a -C after the
  // verb took hold. Without -q this export would print its "written" note.
  CtlRun r = f.RunPlain({"export", f.Path("a.UDT"), "-q", "-C", f.dir, "-o", "a.toml"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(r.err, "") << "--quiet keeps the notes back";
  EXPECT_TRUE(f.Exists("a.toml"));
}

TEST(CtlCommandLine, AnOutputThatNeverArrivedIsAnErrorNotASuccess) {
  CtlFixture f;
  f.WriteFile("A.UDT", ArchiveText(DefaultArchive()));
  f.WriteFile("B.UDT", ArchiveText(ThreeModes()));
  // Writes to /dev/full fail for want of space, but a buffered stream may show that only when it
  // is flushed. RunWords therefore takes the status from FinishCtl, which ends the run after
  // RunCtl.
  f.output_full = true;
  const std::vector<std::vector<std::string>> runs = {
      {"diff", "A.UDT", "B.UDT"}, {"export", "A.UDT"}, {"info"}, {"--help"}};
  for (const auto& args : runs) {
    std::vector<std::string> words = {"rptctl", "-C", f.dir};
    words.insert(words.end(), args.begin(), args.end());
    CtlRun r = f.RunWords(words, false);
    // The lost output outranks the run's own result: the diff would otherwise exit with
    // kExitDifferent and the others with kExitOk.
    EXPECT_EQ(r.code, kExitUsage) << args[0];
    EXPECT_EQ(r.err, "rptctl: cannot write the standard output\n") << args[0];
  }
}

TEST(CtlFiles, ExportThenImportGivesTheSameArchive) {
  CtlFixture f;
  // ThreeModes departs from the default in several places, so losing any of them in the text form
  // would break the byte comparison after the import.
  ArchiveBytes a = ThreeModes();
  f.WriteFile("SHOP.UDT", ArchiveText(a));
  CtlRun e = f.Run({"export", "SHOP.UDT", "-o", "shop.toml"});
  ASSERT_EQ(e.code, kExitOk) << e.err;
  // The note goes to the error stream, which keeps the standard output free for the text itself
  // when no -o is given.
  EXPECT_EQ(e.err, "rptctl: shop.toml written\n");
  EXPECT_EQ(f.ReadFile("shop.toml"), CodeplugToText(a));
  CtlRun i = f.Run({"import", "shop.toml", "-o", "BACK.UDT"});
  ASSERT_EQ(i.code, kExitOk) << i.err;
  EXPECT_EQ(f.ReadFile("BACK.UDT"), ArchiveText(a));
  // Without -o the text goes to the standard output.
  CtlRun s = f.Run({"export", "SHOP.UDT"});
  EXPECT_EQ(s.code, kExitOk);
  EXPECT_EQ(s.out, CodeplugToText(a));
  EXPECT_FALSE(f.Exists("BACK.$$$")) << "no temporary file is left";
}

TEST(CtlFiles, DosNamesGoThroughTheDrivesOfHostIni) {
  CtlFixture f;
  std::filesystem::create_directories(f.Path("drive-c/ARCHIVE"));
  f.WriteFile("HOST.INI", "C: = drive-c\n");
  f.WriteFile("drive-c/ARCHIVE/SHOP.UDT", ArchiveText(ThreeModes()));
  // The names reach rptctl with single backslashes. C: stands for drive-c, taken from the -C
  // folder, so the input is drive-c/ARCHIVE/SHOP.UDT, and the output name goes the same way.
  CtlRun r = f.Run({"export", "C:\\ARCHIVE\\SHOP.UDT", "-o", "C:\\ARCHIVE\\SHOP.toml"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(f.ReadFile("drive-c/ARCHIVE/SHOP.toml"), CodeplugToText(ThreeModes()));
}

// A count that does not match the [[mode]] tables would drop modes or make
// some up: refused, both numbers and the count's line named.
TEST(CtlFiles, ModesThatDisagreeWithTheirCountAreRefused) {
  CtlFixture f;
  f.WriteFile("OLD.UDT", ArchiveText(DefaultArchive()));
  // The count is on the third line of this text, hence two.toml:3 in the message; it says 3 where
  // two tables follow.
  f.WriteFile("two.toml",
              "[global]\nrepeater_frequency_range = \"UHF\"\nmodes_enabled = 3\n"
              "[[mode]]\nnumber = 1\n[[mode]]\nnumber = 2\n");
  // The refusal must be the same from each of the three verbs that read the text form. The first
  // list spells out its type because the loop's braces take their element type from it; the bare
  // lists after it cannot supply one.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"import", "two.toml", "-o", "OLD.UDT"},
        {"diff", "two.toml", "OLD.UDT"}, {"export", "two.toml"}}) {
    std::vector<std::string> words = {"rptctl", "-C", f.dir};
    words.insert(words.end(), args.begin(), args.end());
    CtlRun r = f.RunWords(words, false);
    EXPECT_EQ(r.code, kExitUsage) << args[0];
    EXPECT_THAT(r.err, HasSubstr("rptctl: two.toml:3: modes_enabled: is 3, but the file has 2 "
                                      "[[mode]] tables"))
        << args[0];
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(f.ReadFile("OLD.UDT"), ArchiveText(DefaultArchive())) << "nothing is written";
  // What export writes always agrees with itself.
  ASSERT_EQ(f.Run({"export", "OLD.UDT", "-o", "back.toml"}).code, kExitOk);
  EXPECT_EQ(f.Run({"import", "back.toml", "-o", "BACK.UDT"}).code, kExitOk);
  EXPECT_EQ(f.ReadFile("BACK.UDT"), ArchiveText(DefaultArchive()));
}

// The one-byte differences a comparison must never miss, as diff sees them.
TEST(CtlFiles, DiffFindsASingleByteInANameBlockZeroOrTheLastBlock) {
  CtlFixture f;
  const ArchiveBytes base = ThreeModes();
  f.WriteFile("A.UDT", ArchiveText(base));
  // The offsets are the last character of mode 2's eight-character name, a byte of block zero, and
  // a byte in the block of mode 3, the last mode in use.
  for (size_t offset : {size_t{2 * kBlockSize + 7}, size_t{9}, size_t{3 * kBlockSize + 31}}) {
    ArchiveBytes b = base;
    // B is not sealed again, so the two files differ in a single bit and no changed checksum can
    // give the difference away.
    b[offset] ^= 0x01;
    f.WriteFile("B.UDT", ArchiveText(b));
    CtlRun r = f.Run({"diff", "A.UDT", "B.UDT"});
    EXPECT_EQ(r.code, kExitDifferent) << offset;
    // The status alone is not enough: diff must also print something about a byte that differs.
    EXPECT_NE(r.out, "") << offset;
  }
}

TEST(CtlFiles, ABadTextFileIsNamedLineByLineAndNothingIsWritten) {
  CtlFixture f;
  f.WriteFile("OLD.UDT", ArchiveText(DefaultArchive()));
  f.WriteFile("bad.toml",
              "[global]\nmodes_enabled = 200\n[[mode]]\nnumber = 1\nname = \"TOO LONG NAME\"\n");
  CtlRun r = f.Run({"import", "bad.toml", "-o", "OLD.UDT"});
  EXPECT_EQ(r.code, kExitUsage);
  // Compared whole, so it also shows that a count of 200 beside a single [[mode]] table brings no
  // third message about the two disagreeing.
  EXPECT_EQ(
      r.err,
      "rptctl: bad.toml:2: modes_enabled: 200 is out of range; allowed: a whole number from 1 "
      "to 128\n"
      "rptctl: bad.toml:5: name (mode 1): is 13 characters long; allowed: up to 8 characters, "
      "letters, digits, blanks and ASCII punctuation\n");
  EXPECT_EQ(f.ReadFile("OLD.UDT"), ArchiveText(DefaultArchive())) << "the old file stays";
}

// A base, a site file that holds only what differs, and back: the unit
// written against the base gives the very same archive with it.
TEST(CtlFiles, ABaseAndTheFilesLaidOverItAreOneCodeplug) {
  CtlFixture f;
  f.WriteFile("BASE.UDT", ArchiveText(ThreeModes()));
  ASSERT_EQ(f.Run({"export", "BASE.UDT", "-o", "base.toml"}).code, kExitOk);
  // The site file gives no modes_enabled although it has one [[mode]] table; the count of 3 comes
  // from the base it is laid over.
  f.WriteFile("site.toml",
              "[global]\nrepeater_frequency_range = \"UHF\"\n"
              "[[mode]]\nnumber = 2\nname = \"SITE 2\"\n");
  CtlRun i = f.Run({"import", "base.toml", "site.toml", "-o", "UNIT.UDT"});
  ASSERT_EQ(i.code, kExitOk) << i.err;
  // The expected archive is made by hand: 1 in the range byte is UHF, and the name is padded with
  // blanks to its eight characters at the start of mode 2's block. Sealing then accounts for both
  // edits.
  ArchiveBytes want = ThreeModes();
  want[kFrequencyRangeByte] = 1;
  const std::string name = "SITE 2  ";
  std::copy(name.begin(), name.end(), want.begin() + 2 * kBlockSize);
  EXPECT_EQ(f.ReadFile("UNIT.UDT"), ArchiveText(Sealed(want)));

  CtlRun e = f.Run({"export", "--against", "base.toml", "UNIT.UDT", "-o", "unit.toml"});
  ASSERT_EQ(e.code, kExitOk) << e.err;
  // The table must hold the number and name alone up to that line's end, as the name is what sets
  // mode 2 apart from the base.
  EXPECT_THAT(f.ReadFile("unit.toml"), HasSubstr("\n[[mode]]\nnumber = 2\nname = \"SITE 2\"\n"));
  ASSERT_EQ(f.Run({"import", "base.toml", "unit.toml", "-o", "BACK.UDT"}).code, kExitOk);
  EXPECT_EQ(f.ReadFile("BACK.UDT"), f.ReadFile("UNIT.UDT"));

  // The first file is one side and the files after it, laid over each other, are the other; here
  // both sides come to the same codeplug.
  CtlRun d = f.Run({"diff", "UNIT.UDT", "base.toml", "site.toml"});
  EXPECT_EQ(d.code, kExitOk) << d.err;
  EXPECT_EQ(d.out, "");
  CtlRun d2 = f.Run({"diff", "BASE.UDT", "base.toml", "unit.toml"});
  EXPECT_EQ(d2.code, kExitDifferent);
  EXPECT_EQ(d2.out,
            "Global: Repeater Frequency Range: VHF -> UHF\n"
            "Mode 2 name: \"MODE   2\" -> \"SITE 2\"\n");
  // Several files for the base and to write out, read as one.
  CtlRun s = f.Run({"export", "base.toml", "site.toml", "--against", "base.toml", "--against",
                    "site.toml"});
  EXPECT_EQ(s.code, kExitOk) << s.err;
  // The written text tells how to use it: the --against files in the order given, then the file
  // itself.
  EXPECT_THAT(s.out, HasSubstr("#   rptctl import base.toml site.toml THIS.toml -o NAME.UDT\n"));
  // A table header would put a bracket at the start of a line, so finding none means the text
  // holds no table at all.
  EXPECT_EQ(s.out.find("\n["), std::string::npos) << "nothing differs:\n" << s.out;
}

TEST(CtlFiles, AMistakeInAnyFileIsNamedWithItsFileAndLine) {
  CtlFixture f;
  f.WriteFile("OLD.UDT", ArchiveText(DefaultArchive()));
  f.WriteFile("base.toml", CodeplugToText(ThreeModes()));
  f.WriteFile("site.toml", "[[mode]]\nnumber = 2\ncolour = \"red\"\n");
  CtlRun r = f.Run({"import", "base.toml", "site.toml", "-o", "OLD.UDT"});
  EXPECT_EQ(r.code, kExitUsage);
  // The line is counted within site.toml, not through both files joined, and the mode is named by
  // its number.
  EXPECT_EQ(r.err,
            "rptctl: site.toml:3: colour: not a key of [[mode]] 2; allowed: number, name, "
            "repeat_enable, encrypt_hybrid, encrypt_type, repeat_clear_style, "
            "receive_code_style, code_select, hi_lo_rf_power, freq_xtal_pull, hidden\n");
  EXPECT_EQ(f.ReadFile("OLD.UDT"), ArchiveText(DefaultArchive())) << "the old file stays";

  // An archive holds a whole codeplug, not a few differing keys, so it is refused as a layer even
  // though it is a good file by itself.
  CtlRun udt = f.Run({"import", "base.toml", "OLD.UDT", "-o", "NEW.UDT"});
  EXPECT_EQ(udt.code, kExitUsage);
  EXPECT_EQ(udt.err,
            "rptctl: OLD.UDT: files read together must each be the text form, a name ending in "
            ".toml (rptctl export writes one)\n");
  CtlRun twice = f.Run({"import", "-", "-", "-o", "NEW.UDT"});
  EXPECT_THAT(twice.err, HasSubstr("rptctl: -: the standard input can be read once\n"));
  f.WriteFile("bad.toml", "[global]\nx = 1\n");
  CtlRun bad = f.Run({"export", "OLD.UDT", "--against", "bad.toml"});
  EXPECT_EQ(bad.code, kExitUsage);
  // The --against in front tells a mistake in the comparison base from one in the file being
  // exported.
  EXPECT_THAT(bad.err, HasSubstr("rptctl: --against bad.toml:2: x: not a key of [global]"));
  EXPECT_EQ(bad.out, "");
  CtlRun none = f.Run({"export", "OLD.UDT", "--against", "none.toml"});
  EXPECT_EQ(none.err, "rptctl: --against none.toml: No such file or directory\n");
  // Covers both refused imports above, the archive given as a layer and the standard input named
  // twice.
  EXPECT_FALSE(f.Exists("NEW.UDT"));
}

TEST(CtlFiles, FilesThatAreNotCodeplugsAreRefused) {
  CtlFixture f;
  f.WriteFile("SHORT.UDT", std::string(100, '\0'));
  f.WriteFile("notes.txt", "x");
  EXPECT_THAT(f.Run({"export", "SHORT.UDT"}).err,
              HasSubstr("SHORT.UDT: 100 bytes; an archive file holds 4304"));
  EXPECT_THAT(f.Run({"export", "notes.txt"}).err,
              HasSubstr("notes.txt: not a codeplug file; its name must end in .UDT"));
  EXPECT_THAT(f.Run({"export", "MISSING.UDT"}).err,
              HasSubstr("MISSING.UDT: No such file or directory"));
  // SHORT.UDT is no good as input either, yet it is the output's ending that gets named.
  CtlRun r = f.Run({"export", "SHORT.UDT", "-o", "x.UDT"});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_THAT(r.err, HasSubstr("export writes the text form"));
  f.WriteFile("a.toml", "");
  EXPECT_THAT(f.Run({"import", "a.toml", "-o", "a.toml"}).err,
              HasSubstr("import writes an archive file, a name ending in .UDT"));
  // Refused before the input is read: a.toml is no codeplug, yet the output
  // is what is named.
  CtlRun i = f.Run({"import", "a.toml", "-o", "nodir/A.UDT"});
  EXPECT_EQ(i.code, kExitUsage);
  EXPECT_EQ(i.err,
            "rptctl: -o nodir/A.UDT: the folder nodir does not exist; nothing was written\n");
  // A folder whose name ends in .UDT passes the check on the ending, so it has to be caught as a
  // folder.
  std::filesystem::create_directories(f.Path("OUT.UDT"));
  CtlRun d = f.Run({"import", "a.toml", "-o", "OUT.UDT"});
  EXPECT_EQ(d.code, kExitUsage);
  EXPECT_THAT(d.err, HasSubstr("-o OUT.UDT: is a folder; give a file name; nothing was written"));
  // Export keeps the same order as import: the input is the 100-byte file, but the exact message
  // speaks only of the output's folder.
  CtlRun e = f.Run({"export", "SHORT.UDT", "-o", "nodir/x.toml"});
  EXPECT_EQ(e.code, kExitUsage);
  EXPECT_EQ(e.err,
            "rptctl: -o nodir/x.toml: the folder nodir does not exist; nothing was written\n");
}

TEST(CtlDiff, NamesTheChangedFieldsAndExitsOneWhenTheyDiffer) {
  CtlFixture f;
  ArchiveBytes a = ThreeModes();
  ArchiveBytes b = a;
  // This byte of mode 2's block holds the Encrypt Type, 1 being QZ. Sealing follows the edits, and
  // the exact output below shows that whatever it altered gets no line of its own.
  b[2 * kBlockSize + 10] = 1;
  b[kFrequencyRangeByte] = 1;
  b = Sealed(b);
  f.WriteFile("A.UDT", ArchiveText(a));
  f.WriteFile("B.UDT", ArchiveText(b));
  f.WriteFile("b.toml", CodeplugToText(b));
  CtlRun r = f.Run({"diff", "A.UDT", "b.toml"});
  EXPECT_EQ(r.code, kExitDifferent);
  EXPECT_EQ(r.out,
            "Global: Repeater Frequency Range: VHF -> UHF\n"
            "Mode 2: Encrypt Type: Cipher FB -> QZ\n");
  // An archive and its text form are compared as codeplugs, not as files, so the two forms of the
  // same bytes come out equal.
  CtlRun same = f.Run({"diff", "B.UDT", "b.toml"});
  EXPECT_EQ(same.code, kExitOk);
  EXPECT_EQ(same.out, "");
  // A file that cannot be read gives the usage status, not kExitDifferent, so a caller can tell a
  // failed comparison from a real difference.
  EXPECT_EQ(f.Run({"diff", "A.UDT", "NONE.UDT"}).code, kExitUsage);
}

TEST(CtlTrace, DecodesAFileAndItsFigures) {
  CtlFixture f;
  // Times are in microseconds. Each TX has its RX echo 1042 later, which is one byte of ten bits
  // at 9600 baud: 11 to 1053, 1054 to 2096. The five bytes sent, 01 01 03 08 08, make the one
  // frame, stamped 0.000010 as the DTR 1 line is.
  f.WriteFile(
      "trace.txt",
      "0 OPEN 9600 8N1\n10 DTR 1\n11 TX 01\n1053 RX 01\n1054 TX 01\n2096 RX 01\n2097 TX 03\n"
      "3139 RX 03\n3140 TX 08\n4182 RX 08\n4183 TX 08\n5225 RX 08\n8393 DTR 0\n9000 CLOSE\n");
  CtlRun r = f.Run({"trace", "trace.txt"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_THAT(r.out, HasSubstr("  0.000010 01 01 03 08 08  control 03    ok"));
  CtlRun s = f.Run({"trace", "trace.txt", "--stats"});
  EXPECT_EQ(s.code, kExitOk);
  EXPECT_THAT(s.out, HasSubstr("frames          1 (0 writes, 0 reads, 1 other)"));
  EXPECT_THAT(s.out, HasSubstr("retries         0\n"));
  // This bad line ends in a newline, so it was written in full and the whole file is refused,
  // unlike a last line that was cut short.
  f.WriteFile("junk.txt", "0 OPEN 9600 8N1\nnonsense\n");
  CtlRun j = f.Run({"trace", "junk.txt"});
  EXPECT_EQ(j.code, kExitUsage);
  EXPECT_THAT(j.err, HasSubstr("junk.txt:2: not a bus trace line"));
}

// A run killed while writing its trace leaves the last line cut short: the
// rest is decoded, the cut line named and left out.
TEST(CtlTrace, ALastLineCutShortIsLeftOutAndSaidSo) {
  CtlFixture f;
  const std::string whole =
      "0 OPEN 9600 8N1\n10 DTR 1\n11 TX 01\n1053 RX 01\n1054 TX 01\n2096 RX 01\n2097 TX 03\n"
      "3139 RX 03\n3140 TX 08\n4182 RX 08\n4183 TX 08\n5225 RX 08\n8393 DTR 0\n";
  f.WriteFile("whole.txt", whole);
  f.WriteFile("cut.txt", whole + "9000 TX 0");
  const CtlRun want = f.Run({"trace", "whole.txt"});
  const CtlRun want_stats = f.Run({"trace", "whole.txt", "--stats"});
  CtlRun r = f.Run({"trace", "cut.txt"});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out, want.out);
  EXPECT_EQ(r.err,
            "rptctl: warning: cut.txt:14: the last line is cut short (the run stopped while "
            "writing it); it was left out\n");
  // The warning comes through even with -q, since the figures leave something out; -q holds back
  // only notes.
  CtlRun s = f.Run({"-q", "trace", "cut.txt", "--stats"});
  EXPECT_EQ(s.code, kExitOk);
  EXPECT_EQ(s.out, want_stats.out);
  EXPECT_THAT(s.err, HasSubstr("cut.txt:14: the last line is cut short"));
  EXPECT_EQ(want.err, "") << "a whole trace is no warning";
}

TEST(CtlInfo, SaysWhatTheFolderSays) {
  CtlFixture f;
  CtlRun bare = f.Run({"info"});
  EXPECT_EQ(bare.code, kExitOk);
  EXPECT_THAT(bare.out, HasSubstr("INSTALL.DTA     not found: rptprog takes COM1 and C:"));
  // With neither INSTALL.DTA nor HOST.INI in the folder, these are the defaults ReadInstallSetup
  // starts from.
  EXPECT_THAT(bare.out, HasSubstr("port            COM1 (port word 0101)"));
  EXPECT_THAT(bare.out, HasSubstr("device          /dev/ttyS0: "));
  EXPECT_THAT(bare.out, HasSubstr("HOST.INI        not found: every default"));

  std::filesystem::create_directories(f.Path("drive-c"));
  f.WriteFile("HOST.INI", "COM2 = virtual\nC: = drive-c\nVIRTUAL.POWER = off\nBOGUS = 1\n");
  CtlRun r = f.Run({"--port", "com2", "info"});
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_THAT(r.out, HasSubstr("port            COM2 (port word 8101), from --port"));
  EXPECT_THAT(r.out, HasSubstr("device          virtual: the virtual repeater, powered off"));
  EXPECT_THAT(r.out, HasSubstr("data directory  C: = drive-c (exists, writable)"));
  EXPECT_THAT(r.out, HasSubstr("drives          C: = drive-c; the others are the folder"));
  EXPECT_THAT(r.out, HasSubstr("HOST.INI        found, with 1 warnings"));
  EXPECT_THAT(r.err, HasSubstr("rptctl: warning: HOST.INI line 4"));

  CtlRun missing = f.Run({"--device", f.Path("ttyUSB9"), "info"});
  EXPECT_THAT(missing.out, HasSubstr("ttyUSB9: missing: no such device"));
  EXPECT_THAT(missing.out, HasSubstr("(from --device)"));
  // HOST.INI serves here as a path that exists but is an ordinary file, which is reported
  // differently from a missing device.
  CtlRun plain = f.Run({"--device", f.Path("HOST.INI"), "info"});
  EXPECT_THAT(plain.out, HasSubstr("HOST.INI: not a serial device"));
}

// How the line would be driven: the frames' form by the line or by
// HOST.INI, and what the host grants while it is open.
TEST(CtlInfo, SaysHowFramesGoAndWhatLatencyTheLineGets) {
  CtlFixture f;
  CtlRun device = f.Run({"info"});
  // With nothing set in HOST.INI the line decides: whole frames for the default serial device,
  // paced ones for the plain virtual line below. The words in brackets say who decided.
  EXPECT_THAT(device.out, HasSubstr("frames          whole: one write a frame (by the line)\n"));
  EXPECT_THAT(device.out, HasSubstr("real time       not asked for in this run\n"));
  CtlRun plain = f.Run({"--device", "virtual", "info"});
  EXPECT_THAT(plain.out, HasSubstr("frames          paced: each byte after its echo (by the line)\n"));
  f.WriteFile("HOST.INI", "COM1 = virtual:ftdi\nFRAMES = paced\nLATENCY = off\n");
  CtlRun set = f.Run({"info"});
  EXPECT_THAT(set.out, HasSubstr("frames          paced: each byte after its echo (HOST.INI FRAMES)\n"));
  // The run still does not ask for real time, but LATENCY = off is the reason given, ahead of "not
  // asked for in this run".
  EXPECT_THAT(set.out, HasSubstr("real time       off (HOST.INI LATENCY = off)\n"));
  EXPECT_THAT(set.out, HasSubstr("wake-up latency off (HOST.INI LATENCY = off)\n"));
  // A run that asks (as the program's main does) is told what it would get.
  f.WriteFile("HOST.INI", "COM1 = virtual\n");
  f.realtime_wanted = true;
  CtlRun asked = f.Run({"info"});
  // Whether the system grants the priority or holds the latency depends on the computer and the
  // user's rights, so either answer passes, as long as one is given.
  EXPECT_THAT(asked.out, ::testing::ContainsRegex(
                             "real time       (priority [0-9]+ while a line is open|not granted)"));
  EXPECT_THAT(asked.out, ::testing::ContainsRegex("wake-up latency (held at 0|not held)"));
}

}  // namespace
