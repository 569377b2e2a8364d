// What the history keeps of the full-screen programs, as a technician meets
// it in a terminal of 80 x 24: rptprog's copy of what the repeater held
// before PROGRAM of a codeplug that never came from it (a folder rptinst
// lays out), and the values rptalign's log records.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "protocol/bus_protocol.h"
#include "repeater/repeater_memory.h"
#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/rptprog_session.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Screen(const PtyTerminal& t) {
  std::string out;
  for (int row = 1; row <= t.rows(); ++row) out += t.RowText(row) + "\n";
  return out;
}

class BackupE2e : public ::testing::Test {
 protected:
  // rptinst's new folder for the virtual repeater, its factory memory in a
  // file of the folder, with what HOST.INI should say besides.
  void LayOut(const std::string& extra = "") {
    const std::string cmd = "'" + BuildDir() + "/rptinst' --com1=virtual " +
                            "--virtual-memory=repeater.mem '" + dir + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_NE(Slurp(dir + "/HOST.INI").find("\nBACKUP = on\n"), std::string::npos);
    std::ofstream(dir + "/HOST.INI", std::ios::app) << extra;
    factory = FactoryRepeaterMemory();
    std::ofstream(dir + "/repeater.mem", std::ios::binary)
        .write(reinterpret_cast<const char*>(factory.data()),
               static_cast<std::streamsize>(factory.size()));
  }

  // rptprog at its main menu, then F4 PROGRAM/READ, F2 PROGRAM and F2 to
  // the question.
  std::unique_ptr<PtyTerminal> StartProgramming() {
    auto t = std::make_unique<PtyTerminal>(80, 24);
    EXPECT_TRUE(t->Start(RptprogPath(), dir, {"LC_ALL=C.UTF-8"}));
    EXPECT_TRUE(t->WaitUntil([&] { return MainMenuShown(*t); }, kScreenTimeoutMs)) << Screen(*t);
    t->PressFunctionKey(4);
    EXPECT_TRUE(t->WaitUntil([&] { return t->ScreenContains("F2  -  PROGRAM"); }, kScreenTimeoutMs))
        << Screen(*t);
    t->PressFunctionKey(2);
    t->ReadFor(300);
    t->PressFunctionKey(2);
    return t;
  }

  std::vector<std::string> Records() const { return HistoryRecords(dir); }

  TempDir temp;
  const std::string& dir = temp.path();
  std::vector<uint8_t> factory;
};

TEST_F(BackupE2e, ADefaultCodeplugGoesOverTheRepeaterOnlyAfterItsCopyIsKept) {
  LayOut();
  auto t = StartProgramming();
  // The copy is read first, with the counter and bar of a read.
  ASSERT_TRUE(t->WaitUntil([&] { return t->ScreenContains("Reading Block"); }, kScreenTimeoutMs))
      << Screen(*t);
  ASSERT_TRUE(t->WaitUntil([&] { return t->ScreenContains("Programming Block"); }, 20000))
      << Screen(*t);
  // Row 25, in place of row 24 here, names the copy once it is over.
  ASSERT_TRUE(t->WaitUntil(
      [&] { return t->RowText(24).find("old codeplug in history/") != std::string::npos; },
      20000))
      << Screen(*t);
  std::vector<std::string> records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NE(records[0].find("-before.UDT"), std::string::npos);
  EXPECT_NE(t->RowText(24).find("Programmed and verified; old codeplug in history/" + records[0]),
            std::string::npos)
      << t->RowText(24);
  // The copy is what the repeater held: its factory codeplug.
  const std::string before = Slurp(dir + "/history/" + records[0]);
  const size_t blocks = (factory[kBlockCountBusAddress] + 1u) * 32u;
  EXPECT_EQ(before.substr(0, blocks),
            std::string(factory.begin() + kCodeplugBusAddress,
                        factory.begin() + kCodeplugBusAddress + static_cast<long>(blocks)));
  t->PressFunctionKey(10);
  t->ReadFor(200);
  t->PressFunctionKey(10);
  ASSERT_TRUE(t->WaitUntil([&] { return ExitPromptShown(*t); }, kScreenTimeoutMs)) << Screen(*t);
  t->PressFunctionKey(2);
  ASSERT_TRUE(t->WaitExit(kScreenTimeoutMs));
  // The repeater now holds the default codeplug of one mode.
  EXPECT_EQ(static_cast<uint8_t>(Slurp(dir + "/repeater.mem")[kBlockCountBusAddress]), 1);
}

TEST_F(BackupE2e, ABeforeReadThatFailsProgramsNothing) {
  LayOut("VIRTUAL.DROP = 1\n");  // no reply arrives whole; writes would go through
  auto t = StartProgramming();
  ASSERT_TRUE(t->WaitUntil([&] { return t->ScreenContains("Serial Bus Failure"); }, 20000))
      << Screen(*t);
  t->TypeChar(U' ');
  ASSERT_TRUE(t->WaitUntil(
      [&] {
        return t->RowText(24).find("Before-read not complete: nothing was programmed") !=
               std::string::npos;
      },
      kScreenTimeoutMs))
      << Screen(*t);
  EXPECT_FALSE(t->ScreenContains("Programming Block")) << Screen(*t);
  EXPECT_TRUE(Records().empty());
  const std::string memory = Slurp(dir + "/repeater.mem");
  EXPECT_EQ(memory, std::string(factory.begin(), factory.end()));
}

}  // namespace

namespace {

// rptalign's log says, beside each step asked, what the repeater holds once
// its limits have had their say: below 0 it stays at 0.
TEST(AlignLogE2e, TheLogNamesTheValueTheLimitsLeave) {
  TempDir temp;
  const std::string& dir = temp.path();
  std::ofstream(dir + "/HOST.INI") << "COM1 = virtual\n";
  auto t = std::make_unique<PtyTerminal>(80, 24);
  ASSERT_TRUE(t->Start(BuildDir() + "/rptalign", dir, {"LC_ALL=C.UTF-8"}));
  ASSERT_TRUE(t->WaitUntil([&] { return t->ScreenContains("REPEATER ALIGNMENT"); },
                           kScreenTimeoutMs))
      << Screen(*t);
  t->PressFunctionKey(2);
  ASSERT_TRUE(t->WaitUntil([&] { return t->ScreenContains("LOW POWER SETTING"); },
                           kScreenTimeoutMs))
      << Screen(*t);
  t->PressFunctionKey(2);
  ASSERT_TRUE(t->WaitUntil([&] { return t->ScreenContains("Relative Value =  0"); }, 20000))
      << Screen(*t);
  for (int key : {2, 4, 3, 8}) {  // -1, -2 at the bottom, +1, save
    t->PressFunctionKey(key);
    t->ReadFor(400);
  }
  t->PressFunctionKey(10);
  ASSERT_TRUE(t->WaitUntil([&] { return fs::exists(dir + "/history/align.log"); },
                           kScreenTimeoutMs))
      << Screen(*t);
  const std::string log = Slurp(dir + "/history/align.log");
  EXPECT_NE(log.find(" Low Power start 0: -1=0 -2=0 +1=1 saved 1\n"), std::string::npos) << log;
  t->Signal(SIGTERM);
  t->WaitExit(kScreenTimeoutMs);
}

}  // namespace
