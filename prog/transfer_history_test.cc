// What rptprog keeps of its transfers and how it checks a programming: the
// history folder's records, the read-back after programming with VERIFY =
// on, and the notices of each, through the menus with the virtual repeater.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "files/history.h"
#include "files/install_file.h"
#include "prog/programmer.h"
#include "prog/programmer_tables.h"
#include "prog/transfer_screen.h"
#include "repeater/virtual_backend.h"
#include "shell/menu.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/test_platform.h"

namespace {

namespace fs = std::filesystem;

struct TransferHistoryTest : ::testing::Test {
  TransferHistoryTest() {
    tp.p.files.current_directory = dir;
    tp.p.host.com[0] = "virtual";
    pg = std::make_unique<Programmer>(tp.p);
  }

  // The program at its main menu, the repeater there to be set up.
  void Start() {
    RunScript([&] { RunProgrammer(*pg); });
  }
  bool Menu(int16_t choice, const std::vector<Key>& keys) {
    for (Key k : keys) tp.terminal.Press({k});
    return RunScript([&] { ProgramReadMenu(*pg, choice); });
  }
  VirtualRepeater& Repeater() { return *VirtualRepeaterOf(tp.p, 0); }
  std::vector<std::string> History() const {
    std::vector<std::string> out;
    if (!fs::exists(dir + "/history")) return out;
    for (const auto& e : fs::directory_iterator(dir + "/history")) {
      if (e.path().filename() != "index.tsv") out.push_back(e.path().filename());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string Get(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string RecordBytes(const CodeplugImage& im, std::string_view description) {
    ArchiveRecord rec;
    rec.image = im;
    SetSystemDescription(rec, description);
    ArchiveBytes b{};
    EncodeArchiveRecord(rec, b);
    return std::string(b.begin(), b.end());
  }
  std::string Notice() const { return Text(tp.p, 1, 25, 80); }
  static bool EndsWith(const std::string& s, std::string_view end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  }

  TempFolder folder{"rpt-transfers"};
  std::string dir = folder.path;
  TestPlatform tp;
  std::unique_ptr<Programmer> pg;
};

TEST_F(TransferHistoryTest, AReadAndAProgrammingLeaveTheirRecords) {
  Start();
  const std::vector<uint8_t> memory = Repeater().memory;
  EXPECT_FALSE(Menu(kChoiceF3, {}));
  std::vector<std::string> names = History();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(EndsWith(names[0], "-read.UDT")) << names[0];
  EXPECT_EQ(names[0].size(), std::string("20000101-000000-read.UDT").size());
  // The codeplug as the repeater held it, with the description in memory.
  CodeplugImage read;
  std::copy_n(memory.begin() + kCodeplugBusAddress, kImageSize, read.bytes.begin());
  const std::string file = Get(dir + "/history/" + names[0]);
  ASSERT_EQ(file.size(), kArchiveRecordSize);
  const size_t blocks = static_cast<size_t>(ModeCount(read) + 1) * kBlockSize;
  EXPECT_EQ(file.substr(0, blocks), RecordBytes(read, "REPEATER").substr(0, blocks));
  EXPECT_EQ(file.substr(kImageSize), RecordBytes(read, "REPEATER").substr(kImageSize));
  EXPECT_EQ(file.substr(0, kImageSize),
            std::string(pg->image.bytes.begin(), pg->image.bytes.end()));

  ImageByte(pg->image, 1, 0) = 'Q';
  EXPECT_FALSE(Menu(kChoiceF2, {F(2)}));
  names = History();
  ASSERT_EQ(names.size(), 2u);
  const auto programmed = std::find_if(names.begin(), names.end(), [](const std::string& n) {
    return EndsWith(n, "-programmed.UDT");
  });
  ASSERT_NE(programmed, names.end());
  EXPECT_EQ(Get(dir + "/history/" + *programmed), RecordBytes(pg->image, "REPEATER"));
  EXPECT_EQ(Repeater().memory[kCodeplugBusAddress + kBlockSize], 'Q');
}

TEST_F(TransferHistoryTest, AHistoryThatCannotBeKeptIsToldAndTheReadStillSucceeds) {
  std::ofstream(dir + "/plain") << "x";
  tp.p.host.history_dir = "plain/history";
  Start();
  // The notice waits for a key.
  EXPECT_FALSE(Menu(kChoiceF3, {}));
  EXPECT_NE(Notice().find("History not kept: Path not found"), std::string::npos) << Notice();
  EXPECT_NE(Notice().find("plain/history - press a key"), std::string::npos) << Notice();
  EXPECT_EQ(ModeCount(pg->image), kFactoryModeCount);
  // After it, the page as after any read.
  EXPECT_FALSE(Menu(kChoiceF3, {Ch(' ')}));
  EXPECT_EQ(Text(tp.p, 3, 4, 26), "Program/Read Codeplug Menu");
  EXPECT_EQ(Text(tp.p, 57, 7, 19), "Controller Ver# 2.5");

  // And a programming goes out all the same.
  ImageByte(pg->image, 1, 0) = 'Q';
  EXPECT_FALSE(Menu(kChoiceF2, {F(2)}));
  EXPECT_EQ(Repeater().memory[kCodeplugBusAddress + kBlockSize], 'Q');
  EXPECT_NE(Notice().find("History not kept"), std::string::npos) << Notice();
  EXPECT_FALSE(fs::exists(dir + "/plain/history"));
}

TEST_F(TransferHistoryTest, HistoryOffKeepsNothing) {
  tp.p.host.history_dir = "";
  Start();
  EXPECT_FALSE(Menu(kChoiceF3, {}));
  EXPECT_FALSE(fs::exists(dir + "/history"));
  EXPECT_EQ(Notice(), std::string(80, ' '));
}

TEST_F(TransferHistoryTest, VerifyOnReadsBackAndSaysSo) {
  tp.p.host.verify = true;
  Start();
  EXPECT_FALSE(Menu(kChoiceF2, {F(2)}));
  EXPECT_EQ(Repeater().counters.writes, 2 * kBlockSize);
  EXPECT_EQ(Repeater().counters.reads, 2 * kBlockSize);
  // No key awaited on a blank screen: the notice stands on the page drawn next.
  const std::string verified = "Codeplug programmed and verified";
  const std::string notice = Notice();
  const size_t at = notice.find(verified);
  ASSERT_NE(at, std::string::npos) << notice;
  EXPECT_EQ(notice.find_first_not_of(' ', at + verified.size()), std::string::npos) << notice;
  EXPECT_EQ(Text(tp.p, 3, 4, 26), "Program/Read Codeplug Menu");
}

TEST_F(TransferHistoryTest, VerifyNamesTheFirstBlockThatDiffers) {
  tp.p.host.verify = true;
  Start();
  Repeater().test.corrupted_write_address = kCodeplugBusAddress + kBlockSize + 3;
  // The key that acknowledges the alert goes back to the menu.
  EXPECT_FALSE(Menu(kChoiceF2, {F(2)}));
  EXPECT_EQ(Text(tp.p, 44, 5, 36), "Verify Failed: Block 1 Differs      ");
  EXPECT_EQ(Notice().find("verified"), std::string::npos) << Notice();
  // The programmed record is kept all the same: it is what was sent.
  EXPECT_EQ(History().size(), 1u);
}

TEST_F(TransferHistoryTest, VerifyOffReadsNothingBack) {
  Start();
  EXPECT_FALSE(Menu(kChoiceF2, {F(2)}));
  EXPECT_EQ(Repeater().counters.reads, 0);
  EXPECT_EQ(Notice().find("verified"), std::string::npos) << Notice();
}

TEST_F(TransferHistoryTest, AFailedReadSaysTheCodeplugInMemoryWasKept) {
  VirtualSettingsOf(tp.p).power = false;
  Start();
  CodeplugImage before = pg->image;
  EXPECT_FALSE(Menu(kChoiceF3, {}));
  EXPECT_EQ(Text(tp.p, 44, 5, 36), "Serial Bus Failure. Power fault.    ");
  // Once the failure has been seen, row 25 says what became of the codeplug.
  EXPECT_FALSE(Menu(kChoiceF3, {Ch(' ')}));
  EXPECT_NE(Notice().find("Read not complete: the codeplug in memory was kept"), std::string::npos)
      << Notice();
  EXPECT_EQ(pg->image.bytes, before.bytes);
  EXPECT_TRUE(History().empty());
}

TEST_F(TransferHistoryTest, CtrlCAtTheFailedReadNoticeAsksTheExitQuestion) {
  VirtualSettingsOf(tp.p).power = false;
  Start();
  // The space acknowledges the bus failure; the Ctrl+C comes at the notice.
  EXPECT_FALSE(Menu(kChoiceF3, {Ch(' '), Ch('\x03')}));
  EXPECT_EQ(Text(tp.p, 42, 5, 37), "      F2-EXIT      F10-ABORT EXIT    ") << Dump(tp.p);
  for (Key back : {F(10), kEsc}) {
    // Back from the question, the notice still waits for its own key.
    EXPECT_FALSE(Menu(kChoiceF3, {Ch(' '), Ch('\x03'), back}));
    EXPECT_NE(Text(tp.p, 42, 5, 37), "      F2-EXIT      F10-ABORT EXIT    ");
    EXPECT_NE(Notice().find("Read not complete: the codeplug in memory was kept - press a key"),
              std::string::npos)
        << Dump(tp.p);
  }
}

TEST_F(TransferHistoryTest, AMissingDeviceAndDataDirectoryAreToldBeforeTheFirstMenu) {
  InstallBytes bytes{};
  ASSERT_TRUE(EncodeInstallRecord({0x0101, "C:\\CODEPLUG", "C:\\RPT"}, bytes));
  std::ofstream(dir + "/INSTALL.DTA", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  tp.p.host.com[0] = dir + "/ttyUSB9";
  // One notice at a time, each until a key; the device is never opened.
  EXPECT_FALSE(RunScript([&] { RunProgrammer(*pg); }));
  // The path gives way to the whole reason.
  EXPECT_NE(Notice().find("COM1 = /"), std::string::npos) << Notice();
  EXPECT_NE(Notice().find("ttyUSB9: no such device - is the adapter plugged in? - press a key"),
            std::string::npos)
      << Notice();
  tp.terminal.Press({Ch(' ')});
  EXPECT_FALSE(RunScript([&] { RunProgrammer(*pg); }));
  EXPECT_NE(Notice().find("Data directory C:\\CODEPLUG does not exist - press a key"),
            std::string::npos)
      << Notice();
  tp.terminal.Press({Ch(' '), Ch(' ')});
  EXPECT_FALSE(RunScript([&] { RunProgrammer(*pg); }));
  EXPECT_EQ(Text(tp.p, 3, 4, 25), "Repeater Parameter Menu  ");
  EXPECT_EQ(Notice(), std::string(80, ' '));
  EXPECT_TRUE(tp.p.serial.notices.empty());  // nothing tried to open the device
}

// BACKUP = on: a codeplug the repeater was not read into in this run (here
// the default image) goes over it only after what it held is in the history.
TEST_F(TransferHistoryTest, BackupReadsWhatTheRepeaterHeldBeforeProgramming) {
  tp.p.host.backup = true;
  Start();
  const std::vector<uint8_t> memory = Repeater().memory;
  ImageByte(pg->image, 100, 0) = 'Q';  // past every count: no part of the copy
  EXPECT_FALSE(Menu(kChoiceF2, {F(2)}));
  std::vector<std::string> names = History();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(EndsWith(names[0], "-before.UDT")) << names[0];
  EXPECT_EQ(static_cast<uint8_t>(Get(dir + "/history/" + names[0])[100 * kBlockSize]),
            DefaultImageByte(100, 0));
  EXPECT_TRUE(EndsWith(names[1], "-programmed.UDT")) << names[1];
  const std::string before = Get(dir + "/history/" + names[0]);
  const size_t blocks = static_cast<size_t>(kFactoryModeCount + 1) * kBlockSize;
  EXPECT_EQ(before.substr(0, blocks),
            std::string(memory.begin() + kCodeplugBusAddress,
                        memory.begin() + kCodeplugBusAddress + static_cast<long>(blocks)));
  EXPECT_EQ(Repeater().counters.reads, 3 + (kFactoryModeCount + 1) * kBlockSize);
  EXPECT_EQ(Repeater().counters.writes, 2 * kBlockSize);
  // Row 25 names the copy once it is over.
  EXPECT_NE(Notice().find("Codeplug programmed; old codeplug in history/" + names[0]),
            std::string::npos)
      << Notice();
  // The index says which is which.
  std::string index = Get(dir + "/history/index.tsv");
  EXPECT_NE(index.find("\trptprog\tprogram\tCOM1\tvirtual\t"), std::string::npos) << index;
  EXPECT_NE(index.find("\tbefore\t" + names[0] + "\n"), std::string::npos) << index;
}

TEST_F(TransferHistoryTest, AfterAReadOrAProgrammingNoSecondCopyIsRead) {
  tp.p.host.backup = true;
  Start();
  EXPECT_FALSE(Menu(kChoiceF3, {}));
  const int reads = Repeater().counters.reads;
  ImageByte(pg->image, 1, 0) = 'Q';
  EXPECT_FALSE(Menu(kChoiceF2, {F(2)}));
  EXPECT_EQ(Repeater().counters.reads, reads);
  std::vector<std::string> names = History();
  ASSERT_EQ(names.size(), 2u);
  const auto read = std::find_if(names.begin(), names.end(),
                                 [](const std::string& n) { return EndsWith(n, "-read.UDT"); });
  ASSERT_NE(read, names.end());
  EXPECT_NE(Notice().find("old codeplug in history/" + *read), std::string::npos) << Notice();
  ImageByte(pg->image, 1, 0) = 'R';
  EXPECT_FALSE(Menu(kChoiceF2, {F(2)}));
  EXPECT_EQ(Repeater().counters.reads, reads);
  EXPECT_EQ(History().size(), 3u);
}

TEST_F(TransferHistoryTest, ABeforeReadThatFailsProgramsNothing) {
  tp.p.host.backup = true;
  VirtualSettingsOf(tp.p).drop = 1;  // no reply comes whole; writes would go through
  Start();
  const std::vector<uint8_t> memory = Repeater().memory;
  EXPECT_FALSE(Menu(kChoiceF2, {F(2), Ch(' ')}));
  EXPECT_EQ(Repeater().counters.writes, 0);
  EXPECT_EQ(Repeater().memory, memory);
  EXPECT_NE(Notice().find("Before-read not complete: nothing was programmed - press a key"),
            std::string::npos)
      << Notice();
  EXPECT_TRUE(History().empty());
}

TEST_F(TransferHistoryTest, BackupWithoutAHistoryProgramsNothing) {
  tp.p.host.backup = true;
  tp.p.host.history_dir = "";
  Start();
  EXPECT_FALSE(Menu(kChoiceF2, {F(2)}));
  EXPECT_EQ(Repeater().counters.writes, 0);
  EXPECT_NE(Notice().find("HISTORY is off, so no copy can be kept: nothing programmed"),
            std::string::npos)
      << Notice();
}

// A programming that fails has left a part of each in the repeater: the
// notices say the old codeplug is kept and how to put it back.
TEST_F(TransferHistoryTest, AFailedProgrammingNamesTheCopyAndHowToPutItBack) {
  tp.p.host.backup = true;
  Start();
  Repeater().test.busy_after_write_address = kCodeplugBusAddress + kBlockSize + 4;
  EXPECT_FALSE(Menu(kChoiceF2, {F(2), Ch(' ')}));
  EXPECT_NE(Notice().find("Programming did not complete; the codeplug it held is kept"),
            std::string::npos)
      << Notice();
  std::vector<std::string> names = History();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_FALSE(Menu(kChoiceF2, {F(2), Ch(' '), Ch(' ')}));
  EXPECT_NE(Notice().find("rptctl restore history/" + names[0] + " puts it back - press a key"),
            std::string::npos)
      << Notice();
}

TEST(VerifyDifferenceText, NamesTheBlockIn36Characters) {
  EXPECT_EQ(VerifyDifferenceText(0), "Verify Failed: Block 0 Differs      ");
  EXPECT_EQ(VerifyDifferenceText(128), "Verify Failed: Block 128 Differs    ");
}

}  // namespace
