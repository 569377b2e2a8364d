// The Get/Save menu as a technician uses it: SAVE, the file list, GET,
// RENAME and DELETE through rptprog's menus with a scripted keyboard, in a
// directory of the test's own that stands for drive C.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "files/install_file.h"
#include "prog/archive_file.h"
#include "prog/programmer.h"
#include "shell/menu.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/test_platform.h"

namespace {

namespace fs = std::filesystem;

// One run of rptprog from its start, with the keys given so far.
struct Session {
  // The test's folder serves both as the current directory and as drive entry 2, which is C when A
  // counts as 0, so C:\DATA resolves to the folder's DATA subdirectory. Both are in place before
  // the Programmer is built on the platform.
  explicit Session(const std::string& dir) {
    tp.p.files.current_directory = dir;
    tp.p.host.drives[2] = dir;
    pg = std::make_unique<Programmer>(tp.p);
  }
  void Keys(const std::vector<Key>& keys) {
    for (Key k : keys) tp.terminal.Press({k});
  }
  void Line(std::string_view text) {
    tp.terminal.Type(text);
    tp.terminal.Press({kEnter});
  }
  // False means the program was still waiting for a key when the script ran out. The screen then
  // stands as the technician would see it at that point, which is what the tests examine.
  bool Run() {
    return RunScript([&] { RunProgrammer(*pg); });
  }
  // The Get/Save menu alone, entered with a choice.
  bool RunGetSave(int16_t choice) {
    // The choice stands in for the function key pressed in the menu, so the start-up and the main
    // menu are skipped. Whatever they would have loaded must be set by hand, as AtGetSave does.
    return RunScript([&] { GetSaveMenu(*pg, choice); });
  }
  std::string Row(int row) const { return Text(tp.p, 1, row, 80); }

  // Declared ahead of p and pg: p binds to tp.p, and pg, which is built on the same platform, is
  // destroyed first.
  TestPlatform tp;
  Platform& p = tp.p;
  std::unique_ptr<Programmer> pg;
};

struct GetSaveMenuTest : ::testing::Test {
  // Lays out what a full run expects on drive C: an empty DATA directory and an INSTALL.DTA that
  // names it. The record goes through the program's own encoder, so the bytes follow the current
  // install format.
  GetSaveMenuTest() {
    fs::create_directory(dir + "/DATA");
    InstallRecord rec{kDefaultPortWord, "C:\\DATA", "C:\\QVNL\\LUMENAR"};
    InstallBytes b{};
    EXPECT_TRUE(EncodeInstallRecord(rec, b));
    std::ofstream(dir + "/INSTALL.DTA", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }

  // A session already inside the Get/Save menu, without the menus around it.
  std::unique_ptr<Session> AtGetSave() {
    auto s = std::make_unique<Session>(dir);
    // The number is the length of the path plus one: C:\DATA has 7 characters, hence 8. A
    // different path needs its own number, as the save failure cases work out.
    s->pg->data_directory = {"C:\\DATA", 8};
    s->pg->archive.description = "REPEATER";
    return s;
  }
  // A file that cannot be opened reads as an empty string, so a comparison with expected contents
  // also fails when the file is absent.
  std::string Data(const std::string& name) const {
    std::ifstream in(dir + "/DATA/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void PutData(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir + "/DATA/" + name, std::ios::binary) << bytes;
  }
  std::vector<std::string> DataNames() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir + "/DATA")) out.push_back(e.path().filename());
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Builds the expected file with the program's own encoder. Comparing with it shows that the menu
  // wrote this image and description, but it does not pin down the layout of the record. The
  // image's checksum bytes go in as they are, which lets a test prepare a file with a wrong
  // checksum.
  static std::string FileOf(const CodeplugImage& im, std::string_view description) {
    ArchiveRecord rec;
    rec.image = im;
    SetSystemDescription(rec, description);
    ArchiveBytes b{};
    EncodeArchiveRecord(rec, b);
    return std::string(b.begin(), b.end());
  }

  // Must stay ahead of dir, whose initializer reads the folder's path.
  TempFolder folder{"rpt-getsave"};
  std::string dir = folder.path;
};

// Padded to 25 columns, so that leftovers of another title behind the 22 visible characters would
// show up as a mismatch.
constexpr std::string_view kMenuTitle = "Get/Save Codeplug Menu   ";

// Each block starts the program afresh and replays the keys one step further, because a run ends
// where its keys do. Only the disk carries over: DEMO1 saved by one block is listed, read and
// renamed by later ones, and DEMO2 is deleted at the end, so the blocks depend on their order.
TEST_F(GetSaveMenuTest, SaveListGetRenameAndDeleteAsATechnicianDoes) {
  // SAVE: the current description is offered first.
  const std::vector<Key> to_save = {F(3), F(3)};
  {
    Session s(dir);
    // The first F3 opens the Get/Save menu from the main menu and the second picks SAVE in it.
    s.Keys(to_save);
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(s.Row(5).substr(0, 29), "Current system description : ");
    EXPECT_EQ(AttrAt(s.p, 1, 5), Attr(kWhite, kBlack));
    EXPECT_EQ(s.Row(6).substr(0, 9), "REPEATER ");
    EXPECT_EQ(AttrAt(s.p, 1, 6), Attr(kBlack, kLightGray));
    EXPECT_EQ(s.Row(10).substr(0, 37), "Is this description correct?  (Y/N)  ");
    EXPECT_EQ(s.Row(4), std::string(80, ' '));  // the frame was cleared away
  }
  // N: a new description is typed; it is shown and asked about again.
  {
    Session s(dir);
    s.Keys(to_save);
    s.Keys({Ch('n')});
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(s.Row(10).substr(0, 67), "Enter a system description (Customer name, Date , Order #, etc...) ");
    // The highlighted entry field extends to column 79 of the row below the prompt, where the
    // cursor waits.
    EXPECT_EQ(AttrAt(s.p, 79, 11), Attr(kBlack, kLightGray));
    EXPECT_EQ(s.p.screen.cursor_row, 11);
  }
  {
    Session s(dir);
    s.Keys(to_save);
    s.Keys({Ch('n')});
    s.Line("shop test");
    EXPECT_FALSE(s.Run());
    // Typed in lower case, but shown and kept in capitals.
    EXPECT_EQ(s.Row(6).substr(0, 10), "SHOP TEST ");
    EXPECT_EQ(s.Row(10).substr(0, 36), "Is this description correct?  (Y/N) ");
    EXPECT_EQ(s.pg->archive.description, "SHOP TEST");
  }
  // Y: the file name is asked for; the empty directory shows no listing.
  {
    Session s(dir);
    s.Keys(to_save);
    s.Keys({Ch('n')});
    s.Line("shop test");
    s.Keys({Ch('y')});
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(Text(s.p, 5, 8, 48), "Enter output file name......C:\\DATA\\        .UDT");
    EXPECT_EQ(AttrAt(s.p, 41, 8), Attr(kBlack, kLightGray));
    EXPECT_EQ(s.p.screen.cursor_col, 41);
    EXPECT_EQ(s.Row(12), std::string(80, ' '));
  }
  {
    Session s(dir);
    s.Keys(to_save);
    s.Keys({Ch('n')});
    s.Line("shop test");
    s.Keys({Ch('y')});
    s.Line("demo1");
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(Text(s.p, 3, 4, 25), kMenuTitle);
    EXPECT_EQ(Data("DEMO1.UDT"), FileOf(s.pg->image, "SHOP TEST"));
    // SAVE refreshes the checksum in the image in memory as well, not just in the file.
    EXPECT_EQ(StoredChecksum(s.pg->image), ComputeChecksum(s.pg->image));
  }
  // Exactly one name: the sessions that stopped at a question wrote nothing, and the completed
  // SAVE left no helper file behind.
  EXPECT_EQ(DataNames(), std::vector<std::string>{"DEMO1.UDT"});

  // GET: the file is listed, and its description shown before it is taken.
  const std::vector<Key> to_get = {F(3), F(2)};
  {
    Session s(dir);
    s.Keys(to_get);
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(Text(s.p, 3, 4, 25), "Get/Save Repeater File   ");
    EXPECT_EQ(Text(s.p, 5, 12, 50), "Directory of first 45 data files on drive C:\\DATA:");
    EXPECT_EQ(Text(s.p, 5, 14, 15), "    DEMO1.UDT  ");
    EXPECT_EQ(Text(s.p, 5, 8, 48), "Enter input file name.......C:\\DATA\\        .UDT");
  }
  {
    Session s(dir);
    s.Keys(to_get);
    s.Line("demo1");
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(Text(s.p, 5, 9, 18), "File Description :");
    EXPECT_EQ(Text(s.p, 5, 10, 10), "SHOP TEST ");
    EXPECT_EQ(AttrAt(s.p, 5, 10), Attr(kBlack, kLightGray));
    EXPECT_EQ(Text(s.p, 5, 23, 32), "Is this the correct file?  (Y/N)");
    EXPECT_EQ(s.pg->archive.description, "SHOP TEST");  // at once, before the answer
  }
  {
    Session s(dir);
    s.Keys(to_get);
    s.Line("demo1");
    s.Keys({Ch('y')});
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(Text(s.p, 3, 4, 25), kMenuTitle);
    // The image forms the start of the file, so its first kImageSize bytes must match what GET
    // loaded.
    EXPECT_EQ(Data("DEMO1.UDT").substr(0, kImageSize),
              std::string(s.pg->image.bytes.begin(), s.pg->image.bytes.end()));
    EXPECT_EQ(Text(s.p, 44, 4, 15), "               ");  // the checksum was right
  }

  // RENAME: old name from the listing, then the new one.
  {
    Session s(dir);
    s.Keys({F(3), F(4)});
    s.Line("demo1");
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(Text(s.p, 1, 1, 11), "RENAME FILE");
    EXPECT_EQ(Text(s.p, 5, 6, 28), "Enter old file name.........");
    // The old name is shown with its directory, in capitals and without the extension.
    EXPECT_EQ(Text(s.p, 33, 6, 15), "C:\\DATA\\DEMO1  ");
    EXPECT_EQ(Text(s.p, 5, 8, 28), "Enter new file name.........");
    EXPECT_EQ(Text(s.p, 5, 14, 13), "    DEMO1.UDT");
    s.Line("demo2");
    Session t(dir);
    t.Keys({F(3), F(4)});
    t.Line("demo1");
    t.Line("demo2");
    // With both names given the rename is carried out, and the menu comes back without waiting for
    // another key.
    EXPECT_FALSE(t.Run());
    EXPECT_EQ(Text(t.p, 3, 4, 25), kMenuTitle);
    EXPECT_EQ(Text(t.p, 44, 5, 20), std::string(20, ' '));  // no message
  }
  // The old name has to be gone, which tells a rename from a copy.
  EXPECT_EQ(DataNames(), std::vector<std::string>{"DEMO2.UDT"});

  // DELETE: asks, and Y erases.
  {
    Session s(dir);
    s.Keys({F(3), F(5)});
    s.Line("demo2");
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(Text(s.p, 1, 1, 11), "DELETE FILE");
    EXPECT_EQ(Text(s.p, 5, 14, 13), "    DEMO2.UDT");
    EXPECT_EQ(Text(s.p, 16, 8, 48), "Are you sure you want this file deleted?  (Y/N) ");
  }
  // The question is still unanswered in the session above, so the file must still exist.
  EXPECT_EQ(DataNames(), std::vector<std::string>{"DEMO2.UDT"});
  {
    Session s(dir);
    s.Keys({F(3), F(5)});
    s.Line("demo2");
    s.Keys({Ch('y')});
    EXPECT_FALSE(s.Run());
    EXPECT_EQ(Text(s.p, 3, 4, 25), kMenuTitle);
    EXPECT_EQ(Text(s.p, 44, 5, 20), std::string(20, ' '));
  }
  EXPECT_TRUE(DataNames().empty());
}

TEST_F(GetSaveMenuTest, SaveThenGetGivesTheSameImageWithAFreshChecksum) {
  auto saver = AtGetSave();
  CodeplugImage& im = saver->pg->image;
  // The ranges span every block and every byte in a block, so the whole image starts from its
  // initial values before single bytes are changed.
  InitCodeplugBlocks(im, 0, kLastBlock, 0, kBlockSize - 1);
  im.bytes[kModeCountByte] = 3;
  ImageByte(im, 2, 0) = 'S';
  ImageByte(im, 3, 14) = 2;
  im.bytes[4223] = 0x5A;  // beyond the modes: stored all the same
  im.bytes[0] = im.bytes[1] = 0;  // a stale checksum, recomputed by SAVE
  saver->Keys({Ch('y')});
  saver->Line("rt");
  EXPECT_FALSE(saver->RunGetSave(kChoiceF3));
  const std::string file = Data("RT.UDT");
  // A data file has this fixed length; a file one byte shorter is refused as a read error in a
  // later test.
  ASSERT_EQ(file.size(), 4304u);
  EXPECT_EQ(StoredChecksum(im), ComputeChecksum(im));
  // The stored checksum was zeroed above, so a value other than 0 shows that SAVE replaced it.
  EXPECT_NE(StoredChecksum(im), 0);
  EXPECT_EQ(file, FileOf(im, "REPEATER"));

  // A second session with an image of its own, so equal bytes can only have come through the file.
  auto getter = AtGetSave();
  getter->Line("RT");
  getter->Keys({Ch('Y')});
  EXPECT_FALSE(getter->RunGetSave(kChoiceF2));
  EXPECT_EQ(getter->pg->image.bytes, im.bytes);
  EXPECT_EQ(Text(getter->p, 44, 4, 15), "               ");
  EXPECT_EQ(Text(getter->p, 44, 5, 36), std::string(36, ' '));  // within the limits
}

// A codeplug from a file never came from the repeater: with BACKUP = on the
// next programming reads the repeater into the history first.
TEST_F(GetSaveMenuTest, AGetForgetsWhichRecordHoldsWhatTheRepeaterHolds) {
  PutData("RT.UDT", FileOf(CodeplugImage{}, "REPEATER"));
  auto getter = AtGetSave();
  // Only the text matters here; the test creates no such file.
  getter->pg->repeater_copy = dir + "/history/20000101-000000-read.UDT";
  getter->Line("RT");
  getter->Keys({Ch('Y')});
  EXPECT_FALSE(getter->RunGetSave(kChoiceF2));
  EXPECT_EQ(getter->pg->repeater_copy, "");
  // One that is turned down changes nothing.
  auto other = AtGetSave();
  // Any text that is not empty will do, since the test only looks at whether it survives the N.
  other->pg->repeater_copy = "kept";
  other->Line("RT");
  other->Keys({Ch('N')});
  EXPECT_FALSE(other->RunGetSave(kChoiceF2));
  EXPECT_EQ(other->pg->repeater_copy, "kept");
}

// The checksum is verified before the limits pass puts a count above 128
// back to 1; with a count of 200 it covers the whole image and no more.
TEST_F(GetSaveMenuTest, GetChecksAnOutsizedCountBeforeTheLimitsCorrectIt) {
  CodeplugImage im;
  // A repeating pattern of 0 to 6 fills the image first; the count and the two checksum bytes are
  // then set over it.
  for (size_t i = 0; i < kImageSize; ++i) im.bytes[i] = static_cast<uint8_t>(i % 7);
  im.bytes[kModeCountByte] = 200;
  im.bytes[0] = 0x12;
  im.bytes[1] = 0x34;
  uint16_t whole = 0;
  // The sum starts at byte 2 because the first two bytes hold the checksum itself, and the cast
  // keeps it to 16 bits, wrapping at 65536. The count of 200 is part of the sum, so correcting it
  // first would give another number.
  for (size_t i = 2; i < kImageSize; ++i) whole = static_cast<uint16_t>(whole + im.bytes[i]);
  PutData("BIG.UDT", FileOf(im, "BIG"));

  auto s = AtGetSave();
  s->Line("big");
  s->Keys({Ch('y')});
  EXPECT_FALSE(s->RunGetSave(kChoiceF2));
  const std::string fail = "checksum fail: " + std::to_string(whole);
  // One column more than the message is compared and must be blank, so a longer number that begins
  // with the same digits does not pass.
  EXPECT_EQ(Text(s->p, 44, 4, static_cast<int>(fail.size()) + 1), fail + " ");
  EXPECT_EQ(Text(s->p, 44, 5, 36), "EEPROM Corrupted !  Data modified   ");
  EXPECT_EQ(ModeCount(s->pg->image), 1);
}

// GET takes over the description as soon as it has read the file, but the image only after a Y.
// After the N, the empty line names no other file, and F3 then picks SAVE, whose first question
// reveals the description that stayed behind.
TEST_F(GetSaveMenuTest, ARejectedFileLeavesTheCodeplugButItsDescription) {
  CodeplugImage other;
  other.bytes.fill(1);
  PutData("OTHER.UDT", FileOf(other, "OTHER SHOP"));
  auto s = AtGetSave();
  InitCodeplugBlocks(s->pg->image, 0, kLastBlock, 0, kBlockSize - 1);
  const CodeplugImage before = s->pg->image;
  s->Line("other");
  s->Keys({Ch('n')});
  s->Line("");
  s->Keys({F(3)});  // SAVE offers the rejected file's description
  EXPECT_FALSE(s->RunGetSave(kChoiceF2));
  CodeplugImage expected = before;
  // SAVE brings the checksum up to date before its first question is answered, so these bytes may
  // differ from the earlier image although nothing was saved.
  SetChecksum(expected);  // by the SAVE that followed
  EXPECT_EQ(s->pg->image.bytes, expected.bytes);
  EXPECT_EQ(Text(s->p, 1, 6, 11), "OTHER SHOP ");
}

TEST_F(GetSaveMenuTest, FilesThatCannotBeTakenLeaveTheCodeplug) {
  // One byte short of the 4304 a data file holds.
  PutData("SHORT.UDT", std::string(4303, '\x01'));
  fs::create_directory(dir + "/DATA/X.UDT");
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"short", "Disk read error"},
      {"x", "File access denied"},  // a directory, never listed
      {"none", "File not found"},
  };
  for (const Case& c : cases) {
    auto s = AtGetSave();
    InitCodeplugBlocks(s->pg->image, 0, kLastBlock, 0, kBlockSize - 1);
    const CodeplugImage before = s->pg->image;
    s->Line(c.name);
    // No answer is scripted: a file that cannot be read leads straight back to the menu, without
    // the question whether it is the correct one.
    EXPECT_FALSE(s->RunGetSave(kChoiceF2)) << c.name;
    EXPECT_EQ(Text(s->p, 44, 5, static_cast<int>(std::string_view(c.message).size())), c.message) << c.name;
    EXPECT_EQ(Text(s->p, 3, 4, 25), kMenuTitle) << c.name;
    EXPECT_EQ(s->pg->image.bytes, before.bytes) << c.name;
    // Unlike a file that was read and then turned down, one that could not be read leaves the
    // description alone too.
    EXPECT_EQ(s->pg->archive.description, "REPEATER") << c.name;
  }
}

// The three sessions meet the same existing file and end with no answer, N and Y. The Y comes last
// because it replaces the contents the others rely on.
TEST_F(GetSaveMenuTest, SaveAsksBeforeWritingOverAFile) {
  PutData("DEMO1.UDT", "old contents");
  {
    auto s = AtGetSave();
    s->Keys({Ch('y')});
    s->Line("demo1");
    EXPECT_FALSE(s->RunGetSave(kChoiceF3));  // waiting for the answer
    EXPECT_EQ(Text(s->p, 10, 15, 54), "File already exist do you wish to write over it? (Y/N)");
  }
  {
    auto s = AtGetSave();
    s->Keys({Ch('y')});
    s->Line("demo1");
    s->Keys({Ch('n')});
    EXPECT_FALSE(s->RunGetSave(kChoiceF3));
    EXPECT_EQ(Data("DEMO1.UDT"), "old contents");
    // Declining is not an error, so the message line stays blank.
    EXPECT_EQ(Text(s->p, 44, 5, 21), std::string(21, ' '));
  }
  {
    auto s = AtGetSave();
    s->Keys({Ch('y')});
    s->Line("demo1");
    s->Keys({Ch('y')});
    EXPECT_FALSE(s->RunGetSave(kChoiceF3));
    EXPECT_EQ(Data("DEMO1.UDT").size(), 4304u);
  }
}

TEST_F(GetSaveMenuTest, SaveFailuresAreShownAndKeepTheOldFile) {
  PutData("DEMO1.UDT", "old contents");
  struct Case {
    const char* name;
    const char* typed;
    // The failure the platform's file layer plays out in this case; empty braces mean none. With
    // space_left at 1000 the 4304 bytes do not fit, so writing breaks off after the overwrite was
    // confirmed.
    FileFaults faults;
    std::string data_directory;
    bool asked;  // whether the overwrite question comes
    const char* message;
  } cases[] = {
      {"no name", "", {}, "C:\\DATA", false, "Data File not stored."},
      {"disk fills up", "demo1", {.space_left = 1000}, "C:\\DATA", true, "Disk write error"},
      // A file it could not write back is no file to replace: no question asked.
      {"read-only file", "demo1", {.open_write_errno = EACCES}, "C:\\DATA", false, "File access denied"},
      {"no such directory", "demo1", {}, "C:\\NODIR", false, "Path not found"},
  };
  for (const Case& c : cases) {
    auto s = AtGetSave();
    s->pg->data_directory = {c.data_directory, static_cast<int16_t>(c.data_directory.size() + 1)};
    s->p.files.faults = c.faults;
    s->Keys({Ch('y')});
    s->Line(c.typed);
    // The Y is scripted only where the question comes; elsewhere it would reach the menu as a
    // stray key.
    if (c.asked) s->Keys({Ch('y')});
    EXPECT_FALSE(s->RunGetSave(kChoiceF3)) << c.name;
    EXPECT_EQ(Text(s->p, 44, 5, static_cast<int>(std::string_view(c.message).size())), c.message) << c.name;
    EXPECT_EQ(Text(s->p, 3, 4, 25), kMenuTitle) << c.name;
    // DEMO1 stays in DATA even for the case that saves to NODIR, so one check serves all cases.
    EXPECT_EQ(Data("DEMO1.UDT"), "old contents") << c.name;
    // A failed SAVE must not leave a partial or temporary file next to the old one.
    EXPECT_EQ(DataNames(), std::vector<std::string>{"DEMO1.UDT"}) << c.name;
  }
}

}  // namespace
