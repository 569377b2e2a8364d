// rptprog's help as a whole program run shows it: the main menu's topic on
// F1, the alerts before the first menu, and F1 as Esc and 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/install_file.h"
#include "prog/programmer.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/test_platform.h"

namespace {

// rptprog as a whole, started in a folder of the test's own.
struct ProgrammerHelpTest : ::testing::Test {
  ProgrammerHelpTest() { tp.p.files.current_directory = dir; }
  // A help file whose line n reads "L<n>".
  void PutNumberedHelp(int count) const {
    std::string text;
    for (int i = 0; i < count; ++i) text += "L" + std::to_string(i) + "\r\n";
    folder.Put("ZN4HELP.DTA", text);
  }
  bool Run() {
    return RunScript([&] { RunProgrammer(*pg); });
  }

  TempFolder folder{"rpt-help"};
  std::string dir = folder.path;
  TestPlatform tp;
  std::unique_ptr<Programmer> pg = std::make_unique<Programmer>(tp.p);
};

TEST_F(ProgrammerHelpTest, WithoutTheInstallationFileTheMainMenuShowsTheAlert) {
  Run();
  EXPECT_EQ(Text(tp.p, 3, 4, 25), "Repeater Parameter Menu  ");
  EXPECT_EQ(Text(tp.p, 44, 5, 35), "File Not Found Error - INSTALL.DTA!");
  EXPECT_TRUE(AttrBlinks(AttrAt(tp.p, 44, 5)));
  EXPECT_EQ(pg->data_directory.text, "C:");
  EXPECT_EQ(pg->bus.port & 0x8000, 0);
}

TEST_F(ProgrammerHelpTest, AFolderWithTheInstallationFileStartsWithoutAnAlert) {
  InstallBytes bytes{};
  ASSERT_TRUE(EncodeInstallRecord({0x8101, "C:\\ARCHIVE", "C:\\RPT"}, bytes));
  std::filesystem::create_directory(dir + "/ARCHIVE");  // the data directory is there
  std::ofstream(dir + "/INSTALL.DTA", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  Run();
  EXPECT_EQ(Text(tp.p, 3, 4, 25), "Repeater Parameter Menu  ");
  EXPECT_EQ(Text(tp.p, 44, 5, 36), std::string(36, ' '));
  EXPECT_EQ(pg->data_directory.text, "C:\\ARCHIVE");
  EXPECT_EQ(pg->data_directory.field_offset, 11);
  EXPECT_EQ(pg->install.port_word & 0x8000, 0x8000);
}

TEST_F(ProgrammerHelpTest, F1OnTheMainMenuShowsItsTopicAndReturns) {
  PutNumberedHelp(589);
  tp.terminal.Press({F(1)});
  Run();
  EXPECT_EQ(Text(tp.p, 3, 4, 13), "VNL Help Menu");
  EXPECT_EQ(Text(tp.p, 4, 10, 4), "L526");
  EXPECT_EQ(Text(tp.p, 4, 16, 4), "L532");

  TestPlatform t;
  t.p.files.current_directory = dir;
  Programmer pr(t.p);
  t.terminal.Press({F(1), F(10)});  // F10 only closes the help page
  RunScript([&] { RunProgrammer(pr); });
  EXPECT_EQ(Text(t.p, 3, 4, 25), "Repeater Parameter Menu  ");
  EXPECT_FALSE(pr.exit_requested);
  EXPECT_EQ(Text(t.p, 42, 3, 37), std::string(37, ' '));  // no exit prompt
}

// HOST.INI's KEYS = esc-digit: Esc and then 1 at the main menu are F1.
TEST_F(ProgrammerHelpTest, WithKeysEscDigitEscAndOneShowTheMainMenusHelp) {
  PutNumberedHelp(589);
  tp.p.host.keys = HostKeys::kEscDigit;
  tp.terminal.Press({kEsc, Ch('1')});
  Run();
  EXPECT_EQ(Text(tp.p, 3, 4, 13), "VNL Help Menu");
  EXPECT_EQ(Text(tp.p, 4, 10, 4), "L526");
  EXPECT_EQ(tp.p.tones_started, 0);
}

// Without it the same two keys are what they always were on the main menu:
// two keys it refuses.
TEST_F(ProgrammerHelpTest, WithoutKeysEscDigitEscAndOneAreRefusedAsBefore) {
  PutNumberedHelp(589);
  tp.terminal.Press({kEsc, Ch('1')});
  Run();
  EXPECT_EQ(Text(tp.p, 3, 4, 25), "Repeater Parameter Menu  ");
  EXPECT_EQ(Text(tp.p, 44, 5, 36), "     Invalid Key Pressed !          ");
  EXPECT_EQ(tp.p.tones_started, 2);
}

// Esc keeps its meaning with KEYS = esc-digit, a second later or at once
// when pressed twice: here it goes back from the exit question that Esc
// and 0 (F10) asked.
TEST_F(ProgrammerHelpTest, WithKeysEscDigitEscStillGoesBackAfterASecondOrWhenPressedTwice) {
  const std::string blank(37, ' ');
  struct Case {
    const char* what;
    bool pause;
    std::vector<Key> keys;
    bool asked_still;
  } cases[] = {
      {"Esc alone, then a second", true, {kEsc}, false},
      {"Esc alone, within the second", false, {kEsc}, true},
      {"Esc twice", false, {kEsc, kEsc}, false},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    t.p.files.current_directory = dir;
    t.p.host.keys = HostKeys::kEscDigit;
    Programmer pr(t.p);
    t.terminal.Press({kEsc, Ch('0')});
    t.terminal.Press(c.keys);
    if (c.pause) t.terminal.Pause(1100);
    RunScript([&] { RunProgrammer(pr); });
    EXPECT_FALSE(pr.exit_requested) << c.what;
    EXPECT_EQ(Text(t.p, 3, 4, 25), "Repeater Parameter Menu  ") << c.what;
    EXPECT_EQ(Text(t.p, 42, 3, 37) != blank, c.asked_still) << c.what << "\n" << Dump(t.p);
  }
}

TEST_F(ProgrammerHelpTest, WithoutTheHelpFileF1LeavesTheMainMenuWithTheAlert) {
  tp.terminal.Press({F(1)});
  Run();
  EXPECT_EQ(Text(tp.p, 3, 4, 25), "Repeater Parameter Menu  ");
  EXPECT_EQ(Text(tp.p, 44, 5, 30), "No help file found-ZN4HELP.DTA");
  EXPECT_TRUE(AttrBlinks(AttrAt(tp.p, 44, 5)));
}

}  // namespace
