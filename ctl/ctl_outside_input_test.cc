// rptctl against what comes from outside: text forms with nothing in them
// or nested past reason, FIFOs and devices where files belong, and control
// bytes in files, names and settings on their way to a terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ctl/codeplug_fields.h"
#include "ctl/codeplug_text.h"
#include "ctl/ctl_test_fixture.h"
#include "files/install_file.h"
#include "repeater/repeater_memory.h"
#include "tests/harness/visible_output.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string ArchiveText(const ArchiveBytes& a) { return std::string(a.begin(), a.end()); }

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(dir)) return names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct BusFolder : CtlFixture {
  BusFolder() {
    WriteFile("HOST.INI", "COM1 = virtual\nVIRTUAL.MEMORY = repeater.mem\n");
    std::vector<uint8_t> m = FactoryRepeaterMemory();
    WriteFile("repeater.mem", std::string(m.begin(), m.end()));
  }
};

TEST(CtlTextForm, AFormWithoutAnyKeyIsRefusedAndNothingIsWrittenOrProgrammed) {
  BusFolder f;
  f.WriteFile("SHOP.UDT", ArchiveText(DefaultArchive()));
  const std::string memory = f.ReadFile("repeater.mem");
  for (const char* text : {"", "  \n\t\n\n", "# nothing but a comment\n\n   # and another\n"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    f.WriteFile("empty.toml", text);
    CtlRun i = f.Run({"import", "empty.toml", "-o", "SHOP.UDT"});
    EXPECT_EQ(i.code, kExitUsage);
    EXPECT_EQ(i.err, "rptctl: empty.toml: holds no key at all, so no codeplug\n");
    EXPECT_EQ(f.ReadFile("SHOP.UDT"), ArchiveText(DefaultArchive()));
    CtlRun p = f.Run({"-q", "program", "--yes", "empty.toml"});
    EXPECT_EQ(p.code, kExitUsage);
    EXPECT_THAT(p.err, HasSubstr("holds no key at all"));
    EXPECT_EQ(f.ReadFile("repeater.mem"), memory);
    EXPECT_TRUE(Names(f.Path("history")).empty());
  }
  // One key is a codeplug: everything else takes its default. (A count
  // given alone would want its [[mode]] tables.)
  f.WriteFile("one.toml", "[global]\nrepeater_frequency_range = \"UHF\"\n");
  EXPECT_EQ(f.Run({"import", "one.toml", "-o", "ONE.UDT"}).code, kExitOk);
  // Laid over a base, a file may hold nothing (no difference); a base may not.
  EXPECT_EQ(f.Run({"import", "one.toml", "empty.toml", "-o", "TWO.UDT"}).code, kExitOk);
  EXPECT_EQ(f.ReadFile("TWO.UDT"), f.ReadFile("ONE.UDT"));
  CtlRun base = f.Run({"import", "empty.toml", "one.toml", "-o", "THREE.UDT"});
  EXPECT_EQ(base.code, kExitUsage);
  EXPECT_THAT(base.err, HasSubstr("empty.toml: holds no key at all"));
  EXPECT_FALSE(f.Exists("THREE.UDT"));
}

TEST(CtlTextForm, KeysNestedDeeperThanTheFormGoesAreRefusedWithTheirLine) {
  CtlFixture f;
  std::string deep = "k";
  for (int i = 1; i < 450000; ++i) deep += ".k";
  f.WriteFile("header.toml", "# a table header\n\n[" + deep + "]\n");
  f.WriteFile("key.toml", "[global]\n# a dotted key\n" + deep + " = 1\n");
  for (const char* name : {"header.toml", "key.toml"}) {
    CtlRun r = f.Run({"import", name, "-o", "X.UDT"});
    EXPECT_EQ(r.code, kExitUsage) << name;
    EXPECT_THAT(r.err, HasSubstr("rptctl: " + std::string(name) +
                                 ":3: k.k.k.k.k....: 450000 levels deep; the form has 3 at most\n"))
        << name;
    for (const char* verb : {"diff", "verify"}) {
      CtlRun d = f.Run({verb, name, name});
      EXPECT_EQ(d.code, kExitUsage) << verb;
    }
  }
  EXPECT_FALSE(f.Exists("X.UDT"));
}

// Each would wait for ever in open() for a writer that never comes.
TEST(CtlFiles, AFifoOrADeviceWhereAFileBelongsIsNamedAndNotWaitedFor) {
  CtlFixture f;
  ASSERT_EQ(::mkfifo(f.Path("pipe").c_str(), 0600), 0);
  struct Case {
    std::vector<std::string> args;
    std::string install_dta;  // what INSTALL.DTA is a link to, if anything
    const char* says;
  } cases[] = {
      {{"info"}, "pipe", "INSTALL.DTA +cannot be read in full: not a regular file \\(a FIFO\\)"},
      {{"info"}, "/dev/zero",
       "INSTALL.DTA +cannot be read in full: not a regular file \\(a character device\\)"},
      {{"import", "pipe.toml", "-o", "X.UDT"}, "", "pipe.toml: not a regular file \\(a FIFO\\)"},
      {{"trace", "pipe"}, "", "pipe: not a regular file \\(a FIFO\\)"},
      {{"export", "zero.UDT"}, "", "zero.UDT: not a regular file \\(a character device\\)"},
      {{"--device", "virtual", "--trace", "pipe", "-q", "probe"}, "",
       "warning: TRACE = pipe: not a regular file \\(a FIFO\\)"},
  };
  std::filesystem::create_symlink("pipe", f.Path("pipe.toml"));
  std::filesystem::create_symlink("/dev/zero", f.Path("zero.UDT"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.install_dta);
    std::filesystem::remove(f.Path("INSTALL.DTA"));
    if (!c.install_dta.empty()) std::filesystem::create_symlink(c.install_dta, f.Path("INSTALL.DTA"));
    std::vector<std::string> words = {"rptctl", "-C", f.dir};
    words.insert(words.end(), c.args.begin(), c.args.end());
    EXPECT_EXIT(
        {
          ::alarm(10);
          CtlRun r = f.RunWords(words, false);
          std::fprintf(stderr, "%s%s", r.out.c_str(), r.err.c_str());
          std::_Exit(0);
        },
        testing::ExitedWithCode(0), c.says);
  }
}

TEST(CtlFiles, InstallDtaAtDevZeroIsNamedAsNoRegularFile) {
  CtlFixture f;
  std::filesystem::create_symlink("/dev/zero", f.Path("INSTALL.DTA"));
  CtlRun r = f.Run({"info"});
  EXPECT_THAT(r.out, HasSubstr("not a regular file (a character device)"));
  EXPECT_THAT(r.out, Not(HasSubstr("larger than")));
}

// Every byte from a file, a name or a setting reaches the terminal visibly.
TEST(CtlOutput, ControlBytesFromOutsideAreShownNotSent) {
  CtlFixture f;
  InstallRecord rec;
  rec.data_directory = "C:\\\x1b[2JDATA";
  InstallBytes b{};
  ASSERT_TRUE(EncodeInstallRecord(rec, b));
  const std::string osc = "\x1b]0;owned\x07";
  struct Case {
    std::vector<std::string> args;
    std::string host_ini;
    std::string file, content;
    const char* shown;
  } cases[] = {
      {{"trace", "t.txt"}, "", "t.txt", "0 OPEN 9600 8N1\n" + osc + "\n",
       "t.txt:2: not a bus trace line: \"\\x1b]0;owned\\x07\""},
      {{"trace", "t.txt"}, "", "t.txt", "0 OPEN 9600 8" + osc + "\n9 CLOSE\n",
       "line opened at 9600 8\\x1b]0;owned\\x07"},
      {{"info"}, "\x1b[31mCOM9 = x\n", "", "", "unknown key \\x1b[31MCOM9 ignored"},
      {{"info"}, "", "INSTALL.DTA", std::string(b.begin(), b.end()), "C:\\\\x1b[2JDATA = "},
      {{"export", "\x1b[2J.UDT"}, "", "", "", "\\x1b[2J.UDT: No such file or directory"},
      {{"import", "a.toml", "-o", "\x1b[2J\x9b.UDT"}, "", "a.toml", "description = \"A\"\n",
       "\\x1b[2J\\x9b.UDT written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    std::filesystem::remove(f.Path("HOST.INI"));
    std::filesystem::remove(f.Path("INSTALL.DTA"));
    if (!c.host_ini.empty()) f.WriteFile("HOST.INI", c.host_ini);
    if (!c.file.empty()) f.WriteFile(c.file, c.content);
    std::vector<std::string> words = {"rptctl", "-C", f.dir};
    words.insert(words.end(), c.args.begin(), c.args.end());
    CtlRun r = f.RunWords(words, false);
    EXPECT_THAT(r.out + r.err, HasSubstr(c.shown));
    EXPECT_TRUE(AllVisible(r.out)) << r.out;
    EXPECT_TRUE(AllVisible(r.err)) << r.err;
  }
  // The text form on the standard output is the file's own bytes.
  ArchiveBytes a = DefaultArchive();
  a[kArchiveImageOffset + kBlockSize] = 0x1b;  // mode 1's name
  f.WriteFile("ESC.UDT", ArchiveText(a));
  CtlRun e = f.Run({"export", "ESC.UDT"});
  EXPECT_EQ(e.code, kExitOk);
  EXPECT_EQ(e.out, CodeplugToText(a));
}

// A programming the memory file did not keep is no programming: said once,
// kept nowhere in the history, and a bus failure's exit status.
TEST(CtlProgram, AMemoryWriteBackThatFailsIsSaidOnceAndKeptNowhere) {
  BusFolder f;
  ArchiveBytes a = DefaultArchive();
  a[kFrequencyRangeByte] ^= 1;
  f.WriteFile("NEW.UDT", ArchiveText(a));
  ASSERT_EQ(::chmod(f.Path("repeater.mem").c_str(), 0444), 0);
  const std::string memory = f.ReadFile("repeater.mem");
  CtlRun r = f.Run({"program", "--yes", "NEW.UDT"});
  EXPECT_EQ(r.code, kExitBus);
  const std::string said = "VIRTUAL.MEMORY = repeater.mem: cannot write: read-only";
  size_t first = r.err.find(said);
  ASSERT_NE(first, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(said, first + 1), std::string::npos) << "said once: " << r.err;
  EXPECT_THAT(r.err, HasSubstr("the repeater did not keep NEW.UDT"));
  EXPECT_THAT(r.err, Not(HasSubstr("programmed and verified")));
  std::vector<std::string> history = Names(f.Path("history"));
  std::erase(history, "index.tsv");  // the index lists records; it is none
  ASSERT_EQ(history.size(), 1u);
  EXPECT_THAT(history[0], HasSubstr("-before.UDT"));
  EXPECT_EQ(f.ReadFile("repeater.mem"), memory);
  // The last try at the end of the run is made in the folder too, never
  // beside the caller.
  EXPECT_FALSE(std::filesystem::exists("repeater.mem"));
}

// An output that is another user's file: replaced by root it stays theirs;
// a user who cannot give it back is told whose it is, and it stays as it was.
TEST(CtlFiles, AnOutputThatIsAnothersFileStaysTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make a file another user's";
  CtlFixture f;
  f.WriteFile("a.toml", "description = \"A\"\n");
  f.WriteFile("B.UDT", "theirs");
  ASSERT_EQ(::chown(f.Path("B.UDT").c_str(), 4321, 4322), 0);
  ASSERT_EQ(f.Run({"import", "a.toml", "-o", "B.UDT"}).code, kExitOk);
  struct stat st {};
  ASSERT_EQ(::stat(f.Path("B.UDT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);

  f.WriteFile("B.UDT", "theirs");
  ASSERT_EQ(::chmod(f.Path("B.UDT").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(f.dir.c_str(), 0777), 0);
  EXPECT_EXIT(
      {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(9);
        CtlRun r = f.Run({"import", "a.toml", "-o", "B.UDT"});
        std::fprintf(stderr, "%s", r.err.c_str());
        std::_Exit(r.code);
      },
      testing::ExitedWithCode(kExitUsage),
      "rptctl: B.UDT: owned by 4321 \\(group 4322\\), who would lose it; nothing was written");
  EXPECT_EQ(f.ReadFile("B.UDT"), "theirs");
}

}  // namespace
