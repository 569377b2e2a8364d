// The Program/Read Codeplug page as a technician uses it: reading the
// repeater, programming it back and starting again, through rptprog's menus
// with a scripted keyboard and the virtual repeater on COM1.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "prog/programmer.h"
#include "prog/programmer_tables.h"
#include "serial/serial_port.h"
#include "repeater/virtual_backend.h"
#include "repeater/repeater_setup.h"
#include "shell/menu.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/test_platform.h"

namespace {

namespace fs = std::filesystem;

// One run of rptprog from its start, in a directory of the test's own,
// with the virtual repeater's memory kept in a file there.
struct Session {
  explicit Session(const std::string& dir) {
    tp.p.files.current_directory = dir;
    tp.p.host.com[0] = "virtual";
    VirtualSettingsOf(tp.p).memory_file = dir + "/repeater.mem";
    pg = std::make_unique<Programmer>(tp.p);
  }
  bool Run() {
    return RunScript([&] { RunProgrammer(*pg); });
  }
  bool RunProgramRead(int16_t choice) {
    return RunScript([&] { ProgramReadMenu(*pg, choice); });
  }
  std::string Version() const { return Text(tp.p, 57, 7, 19); }
  VirtualRepeater& Repeater() { return *VirtualRepeaterOf(tp.p, 0); }

  TestPlatform tp;
  std::unique_ptr<Programmer> pg;
};

struct ProgramReadTest : ::testing::Test {
  TempFolder folder{"rpt-progread"};
  std::string dir = folder.path;
};

std::string Name(const CodeplugImage& im, int block) {
  return std::string(
      reinterpret_cast<const char*>(&im.bytes[static_cast<size_t>(block * kBlockSize)]),
      kModeNameLength);
}

TEST_F(ProgramReadTest, ReadChangeProgramAndReadAgainInTheNextRun) {
  {
    Session s(dir);
    s.tp.terminal.Press({F(4), F(3)});
    EXPECT_FALSE(s.Run());
    // Back on the page after the read, with the repeater's version and codeplug.
    EXPECT_EQ(Text(s.tp.p, 3, 4, 26), "Program/Read Codeplug Menu");
    EXPECT_EQ(s.Version(), "Controller Ver# 2.5");
    EXPECT_EQ(ModeCount(s.pg->image), kFactoryModeCount);
    EXPECT_EQ(Name(s.pg->image, 2), "TALKARND");
    EXPECT_EQ(Text(s.tp.p, 44, 4, 15), std::string(15, ' '));  // the checksum was right

    // A change of the technician's, then F2 and F2 again at the question.
    ImageByte(s.pg->image, 2, 0) = 'W';
    s.tp.terminal.Press({F(2), F(10), F(10), F(2)});
    EXPECT_TRUE(s.RunProgramRead(kChoiceF2));
    const std::vector<uint8_t>& m = s.Repeater().memory;
    EXPECT_TRUE(std::equal(s.pg->image.bytes.begin(), s.pg->image.bytes.begin() + 5 * kBlockSize,
                           m.begin() + 0x2000));
    EXPECT_EQ(m[0x2040], 'W');
  }
  Session again(dir);
  again.tp.terminal.Press({F(4)});
  again.Run();
  EXPECT_EQ(again.Version(), std::string(19, ' '));  // nothing read yet on this visit
  again.tp.terminal.Press({F(3)});
  EXPECT_FALSE(again.RunProgramRead(kChoiceF3));
  EXPECT_EQ(Name(again.pg->image, 2), "WALKARND");
  EXPECT_EQ(again.Version(), "Controller Ver# 2.5");
}

TEST_F(ProgramReadTest, ProgrammingAloneShowsNoVersion) {
  Session s(dir);
  s.tp.terminal.Press({F(4), F(2), F(2)});
  EXPECT_FALSE(s.Run());
  EXPECT_EQ(Text(s.tp.p, 3, 4, 26), "Program/Read Codeplug Menu");
  EXPECT_EQ(s.Version(), std::string(19, ' '));
  EXPECT_EQ(s.Repeater().memory[0x2003], 1);  // the default image went out
  EXPECT_EQ(s.Repeater().counters.writes, 64);
}

TEST_F(ProgramReadTest, AFailedReadKeepsTheImageAndShowsNoVersion) {
  Session s(dir);
  VirtualSettingsOf(s.tp.p).power = false;
  // The second key acknowledges the notice that the codeplug was kept.
  s.tp.terminal.Press({F(4), F(3), Ch(' '), Ch(' ')});
  EXPECT_FALSE(s.Run());
  EXPECT_EQ(Text(s.tp.p, 3, 4, 26), "Program/Read Codeplug Menu");
  EXPECT_EQ(s.Version(), std::string(19, ' '));
  CodeplugImage fresh;
  InitCodeplugBlocks(fresh, 0, kLastBlock, 0, kBlockSize - 1);
  EXPECT_EQ(s.pg->image.bytes, fresh.bytes);
}

// A memory file of the wrong size is never written over; a read that goes
// through says so on the page that follows it.
TEST_F(ProgramReadTest, AMemoryFileOfTheWrongSizeIsToldAfterACompleteRead) {
  const std::string mem = dir + "/repeater.mem";
  {
    std::ofstream out(mem, std::ios::binary);
    out << std::string(100, '\0');
  }
  Session s(dir);
  s.tp.terminal.Press({F(4), F(3)});
  EXPECT_FALSE(s.Run());
  EXPECT_EQ(Text(s.tp.p, 3, 4, 26), "Program/Read Codeplug Menu");
  const std::string row = Text(s.tp.p, 1, 25, 80);
  EXPECT_NE(row.find("repeater.mem: not 65536 bytes"), std::string::npos)
      << Dump(s.tp.p);
  EXPECT_EQ(fs::file_size(mem), 100u);
}

// The repeater's memory file cannot be written back at the end of the
// programming: the technician sees it once the transfer's screen is gone,
// until a key, and so does the end of the run.
TEST_F(ProgramReadTest, AMemoryNotWrittenBackIsShownAfterTheTransferAndAtTheEnd) {
  const std::string mem = dir + "/repeater.mem";
  {
    std::ofstream out(mem, std::ios::binary);
    out << std::string(kRepeaterMemorySize, '\0');
  }
  ::chmod(mem.c_str(), 0444);
  Session s(dir);
  s.tp.terminal.Press({F(4), F(2), F(2)});
  EXPECT_FALSE(s.Run());
  const std::string row = Text(s.tp.p, 1, 25, 80);
  EXPECT_NE(row.find("VIRTUAL.MEMORY = "), std::string::npos) << Dump(s.tp.p);
  EXPECT_NE(row.find("repeater.mem: cannot write: read-only - press a key"), std::string::npos) << row;
  EXPECT_EQ(Text(s.tp.p, 3, 4, 26), std::string(26, ' '));  // the page waits behind it

  // Still read-only at the end: the last write-back fails too, for stderr.
  CloseSerialPorts(s.tp.p);
  std::vector<std::string> lost = TakeSerialWarnings(s.tp.p);
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0], "VIRTUAL.MEMORY = " + mem + ": cannot write: read-only");
  std::ifstream in(mem, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(kRepeaterMemorySize, '\0'));

  // A key takes it away, and the page comes back.
  Session t(dir);
  t.tp.terminal.Press({F(4), F(2), F(2), Ch(' ')});
  EXPECT_FALSE(t.Run());
  EXPECT_EQ(Text(t.tp.p, 3, 4, 26), "Program/Read Codeplug Menu");
  EXPECT_EQ(Text(t.tp.p, 1, 25, 80), std::string(80, ' '));
  EXPECT_TRUE(TakeSerialWarnings(t.tp.p).empty());
  EXPECT_EQ(t.Repeater().counters.writes, 64);  // the line answered: the file was free again
}

}  // namespace
