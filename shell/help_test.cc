#include "shell/help.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/install_file.h"
#include "shell/shell_test_tables.h"
#include "tests/harness/temp_folder.h"
#include "shell/messages.h"
#include "tests/harness/test_platform.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPressAnyKey =
    "                      - PRESS ANY KEY TO RETURN TO MENU -                       ";

// The shipped help file, in the source tree (beside this file's folder when
// the test runs outside ctest).
std::string ShippedHelpPath() {
  const char* src = std::getenv("RPT_SOURCE_DIR");
  std::string root = src ? src : fs::path(__FILE__).parent_path().parent_path().string();
  return root + "/data/ZN4HELP.DTA";
}

std::vector<std::string> ShippedHelpLines() {
  std::ifstream in(ShippedHelpPath(), std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct HelpTest : ::testing::Test {
  HelpTest() { tp.p.files.current_directory = dir; }

  void PutHelp(const std::string& bytes) const {
    std::ofstream(dir + "/ZN4HELP.DTA", std::ios::binary) << bytes;
  }
  // A help file whose line n reads "L<n>".
  void PutNumberedHelp(int count) const {
    std::string text;
    for (int i = 0; i < count; ++i) text += "L" + std::to_string(i) + "\r\n";
    PutHelp(text);
  }
  bool Help(HelpGroup group, HelpTopic topic) {
    return RunScript([&] { ShowHelp(sh, group, topic); });
  }
  std::string Row(int row) const { return Text(tp.p, 1, row, 80); }
  // An alert from column 44 of row 5, wrapping onto row 6.
  std::string Alert(int len) const {
    return (Text(tp.p, 44, 5, 37) + Text(tp.p, 1, 6, 80)).substr(0, static_cast<size_t>(len));
  }

  TempFolder folder{"rpt-help"};
  std::string dir = folder.path;
  TestPlatform tp;
  Shell sh{&tp.p, &shell_test::kTables, {}};
};

TEST_F(HelpTest, TheMainMenuTopicIsLines526To532OfTheShippedFile) {
  std::vector<std::string> lines = ShippedHelpLines();
  ASSERT_GE(lines.size(), 533u);
  std::ifstream in(ShippedHelpPath(), std::ios::binary);
  PutHelp(std::string(std::istreambuf_iterator<char>(in), {}));

  EXPECT_FALSE(Help(HelpGroup{7}, HelpTopic{3}));  // waiting for a key
  for (int i = 0; i < 7; ++i) {
    const std::string& l = lines[static_cast<size_t>(526 + i)];
    EXPECT_EQ(Text(tp.p, 4, 10 + i, static_cast<int>(l.size())), l) << i;
    EXPECT_EQ(AttrAt(tp.p, 4, 10 + i), Attr(kLightGray, kBlack));
  }
  EXPECT_EQ(Text(tp.p, 3, 4, 25), "Test Help Screen         ");
  EXPECT_EQ(Text(tp.p, 44, 2, 31), "Any Key Goes Back              ");
  EXPECT_EQ(Row(22), std::string(80, ' '));
  EXPECT_EQ(Row(23), kPressAnyKey);
  EXPECT_EQ(Row(24), std::string(80, ' '));
  for (int row : {22, 23, 24}) {
    EXPECT_EQ(AttrAt(tp.p, 1, row), Attr(kBlack, kLightGray));
    EXPECT_EQ(AttrAt(tp.p, 80, row), Attr(kBlack, kLightGray));
  }
}

TEST_F(HelpTest, TopicsAreAddressedByGroupAndTopic) {
  PutNumberedHelp(589);
  struct Case {
    HelpGroup group;
    HelpTopic topic;
    int first;
  } cases[] = {{HelpGroup{1}, HelpTopic{0}, 1},   {HelpGroup{1}, HelpTopic{11}, 78},
               {HelpGroup{2}, HelpTopic{5}, 120}, {HelpGroup{6}, HelpTopic{7}, 470},
               {HelpGroup{7}, HelpTopic{0}, 505}, {HelpGroup{7}, HelpTopic{3}, 526},
               {HelpGroup{7}, HelpTopic{11}, 582}};
  for (const Case& c : cases) {
    TestPlatform t;
    t.p.files.current_directory = dir;
    Shell s{&t.p, &shell_test::kTables, {}};
    RunScript([&] { ShowHelp(s, c.group, c.topic); });
    EXPECT_EQ(HelpTopicFirstLine(c.group, c.topic), c.first);
    for (int i = 0; i < 7; ++i) {
      std::string want = "L" + std::to_string(c.first + i);
      EXPECT_EQ(Text(t.p, 4, 10 + i, 5), want + std::string(5 - want.size(), ' '))
          << static_cast<int>(c.group) << "/" << static_cast<int>(c.topic) << " row " << 10 + i;
    }
  }
}

TEST_F(HelpTest, AnyKeyClosesThePageAndIsNotPassedOn) {
  PutNumberedHelp(20);
  tp.terminal.Press({F(10), Ch('x')});
  bool waited_out = false;
  EXPECT_TRUE(RunScript([&] {
    ShowHelp(sh, HelpGroup{1}, HelpTopic{0});
    waited_out = true;
  }));
  EXPECT_TRUE(waited_out);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
  // F10 went with the page; the next key waits in the keyboard untouched.
  ASSERT_TRUE(KeyPressed(tp.p));
  EXPECT_EQ(ReadKeyByte(tp.p), 'x');
}

TEST_F(HelpTest, WithoutTheFileAnAlertStandsOnTheScreenAsItWas) {
  WriteAt(sh, "F1  - HELP", 23, 10, false, false);
  tp.terminal.Press({F(3)});
  EXPECT_TRUE(Help(HelpGroup{7}, HelpTopic{3}));
  EXPECT_EQ(Text(tp.p, 44, 5, 30), "No help file found-ZN4HELP.DTA");
  EXPECT_TRUE(AttrBlinks(AttrAt(tp.p, 44, 5)));
  EXPECT_EQ(Text(tp.p, 23, 10, 10), "F1  - HELP");
  EXPECT_FALSE(tp.terminal.ScriptDone());  // no key was awaited
}

// CI runs as root, where a read-only file still opens for writing: the file
// layer's fault refuses the write access as the host does for other users.
TEST_F(HelpTest, AFileThatCannotBeOpenedForWritingCountsAsMissing) {
  PutNumberedHelp(20);
  tp.p.files.faults.open_write_errno = EACCES;
  EXPECT_TRUE(Help(HelpGroup{1}, HelpTopic{0}));
  EXPECT_EQ(Text(tp.p, 44, 5, 30), "No help file found-ZN4HELP.DTA");
}

TEST_F(HelpTest, AShortFileShowsTheLinesItHas) {
  PutNumberedHelp(4);  // lines 0 to 3
  Help(HelpGroup{1}, HelpTopic{0});
  EXPECT_EQ(Text(tp.p, 4, 10, 3), "L1 ");
  EXPECT_EQ(Text(tp.p, 4, 12, 3), "L3 ");
  for (int row = 13; row <= 16; ++row) EXPECT_EQ(Text(tp.p, 1, row, 80).substr(1, 78), std::string(78, ' '));
  EXPECT_EQ(Row(23), kPressAnyKey);
  EXPECT_EQ(Text(tp.p, 44, 5, 30), std::string(30, ' '));  // no message
}

TEST_F(HelpTest, AnEmptyFileShowsAnEmptyPage) {
  PutHelp("");
  Help(HelpGroup{7}, HelpTopic{3});
  EXPECT_EQ(Text(tp.p, 4, 10, 10), std::string(10, ' '));
  EXPECT_EQ(Row(23), kPressAnyKey);
}

TEST_F(HelpTest, OnlyTheFirst255CharactersOfALineAreDrawn) {
  // Line 1 wraps over rows 10 to 13; lines 2 to 4, drawn later from column
  // 4, cover the start of rows 11 to 13.
  PutHelp("L0\r\n" + std::string(255, 'x') + std::string(400, 'Z') + "\r\nL2\r\nL3\r\nL4\r\n");
  Help(HelpGroup{1}, HelpTopic{0});
  EXPECT_EQ(Text(tp.p, 4, 10, 77), std::string(77, 'x'));
  EXPECT_EQ(Text(tp.p, 1, 11, 5), "xxxL2");
  EXPECT_EQ(Text(tp.p, 6, 13, 13), std::string(13, 'x'));  // the 255th is at column 18
  EXPECT_EQ(Text(tp.p, 19, 13, 5), "     ");
  EXPECT_EQ(Dump(tp.p).find('Z'), std::string::npos);
}

TEST_F(HelpTest, ControlCharactersAndHighBytesAreDrawnAsGlyphs) {
  PutHelp("L0\r\n\x1B[2J\x07\x08\t\x0C\x80\xB0\xDB\xFF\r\n");
  Help(HelpGroup{1}, HelpTopic{0});
  const uint8_t want[] = {0x1B, '[', '2', 'J', 0x07, 0x08, 0x09, 0x0C, 0x80, 0xB0, 0xDB, 0xFF};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(CharAt(tp.p, 4 + i, 10), want[i]) << i;
  EXPECT_EQ(Text(tp.p, 3, 4, 16), "Test Help Screen");  // nothing moved the cursor
}

TEST_F(HelpTest, AFileThatCannotBeReadShowsTheReinstallAlertOnEveryPass) {
  PutNumberedHelp(20);
  tp.p.files.faults.read_errno = EIO;
  Help(HelpGroup{1}, HelpTopic{0});
  EXPECT_EQ(Alert(40), "Unable to read install file - Reinstall.");
  EXPECT_TRUE(AttrBlinks(AttrAt(tp.p, 44, 5)));
  EXPECT_EQ(Text(tp.p, 3, 4, 13), std::string(13, ' '));  // cleared by the I/O message
}

TEST_F(HelpTest, AFileThatCannotBeOpenedForReadingEndsEachPassAtTheAlert) {
  PutNumberedHelp(20);
  tp.p.files.faults.open_read_errno = EMFILE;
  Help(HelpGroup{1}, HelpTopic{0});
  EXPECT_EQ(Alert(40), "Unable to read install file - Reinstall.");
  EXPECT_EQ(Row(23), std::string(80, ' '));  // the pass ended before the key bar
}

TEST_F(HelpTest, TheFileIsReadOnceWhileThePageWaitsForAKey) {
  PutNumberedHelp(589);
  for (int i = 0; i < 5; ++i) tp.terminal.TypeAhead({});  // looks that find no key
  tp.terminal.Press({F(10)});
  EXPECT_TRUE(Help(HelpGroup{7}, HelpTopic{3}));
  EXPECT_EQ(tp.p.files.counters.opens, 2);  // the look for the file, and the page
}

TEST_F(HelpTest, AHugeFileIsReadOnlyAsFarAsTheTopic) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "L" + std::to_string(i) + "\r\n";
  PutHelp(text + std::string(5 << 20, 'z'));
  EXPECT_FALSE(Help(HelpGroup{1}, HelpTopic{1}));
  EXPECT_EQ(Text(tp.p, 4, 10, 3), "L8 ");
  EXPECT_LT(tp.p.files.counters.bytes_read, 8192u);

  // One endless line: the text file's own bound ends the read.
  TestPlatform t;
  t.p.files.current_directory = dir;
  Shell s{&t.p, &shell_test::kTables, {}};
  PutHelp(std::string(5 << 20, 'z'));
  t.terminal.Press({F(10)});
  EXPECT_TRUE(RunScript([&] { ShowHelp(s, HelpGroup{1}, HelpTopic{1}); }));
  EXPECT_LE(t.p.files.counters.bytes_read, kMaxTextFile);
}

TEST_F(HelpTest, AFifoInPlaceOfTheFileIsNoHelpFileAndIsNeverWaitedFor) {
  ASSERT_EQ(::mkfifo((dir + "/ZN4HELP.DTA").c_str(), 0600), 0);
  tp.terminal.Press({F(3)});
  EXPECT_TRUE(Help(HelpGroup{7}, HelpTopic{3}));
  EXPECT_EQ(Text(tp.p, 44, 5, 30), "No help file found-ZN4HELP.DTA");
  EXPECT_FALSE(tp.terminal.ScriptDone());
}

// Every topic that rptprog or rptalign asks for carries seven lines of text;
// every other topic is blank; the file is a DOS text file.
TEST(ShippedHelpFile, EveryTopicAskedForHasSevenLines) {
  std::ifstream in(ShippedHelpPath(), std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_FALSE(bytes.empty());
  ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\n') {
      ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at byte " << i;
    } else if (b == '\r') {
      ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "bare CR at byte " << i;
    } else {
      ASSERT_TRUE(b >= 0x20 && b < 0x7F) << "byte " << int(b) << " at " << i;
    }
  }

  std::vector<std::string> lines = ShippedHelpLines();
  ASSERT_EQ(lines.size(), 1u + 7 * 84u);
  EXPECT_FALSE(lines[0].empty());

  auto asked = [](int g, int t) {
    if (g == 1) return t <= 2;           // Global fields 0 to 2
    if (g == 2) return t <= 7;           // ModeWide fields, and lines 2 and 3 of field 0
    if (g == 3) return t <= 8;           // SuperMode fields 0 to 8
    if (g == 4) return t <= 1;           // Secure Option fields 0 and 1
    if (g == 6) return t == 0 || t == 6 || t == 7;  // rptalign's adjustment screens
    if (g == 7) return t != 4 && t <= 7;  // menus of rptprog (0-3) and rptalign (5-7)
    return false;
  };
  for (int g = 1; g <= 7; ++g) {
    for (int t = 0; t < 12; ++t) {
      for (int i = 0; i < 7; ++i) {
        const int first = HelpTopicFirstLine(static_cast<HelpGroup>(g), static_cast<HelpTopic>(t));
        const std::string& l = lines[static_cast<size_t>(first + i)];
        if (asked(g, t)) {
          EXPECT_FALSE(l.empty()) << g << "/" << t << " line " << i;
          EXPECT_LE(l.size(), 76u) << g << "/" << t << " line " << i;
        } else {
          EXPECT_TRUE(l.empty()) << g << "/" << t << " line " << i;
        }
      }
    }
  }
}

}  // namespace
