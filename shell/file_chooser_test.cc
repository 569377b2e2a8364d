/*
 * Runs the listing, naming, renaming and deleting of archive files against a temporary folder
 * standing in for drive C, then reads the outcome from the screen cells and from the folder. A
 * fixture test puts its files and queues its keys first, because RunScript feeds the code from
 * that queue and returns true once the code has run to its end. Screen positions count from 1,
 * column before row, and alerts begin at column 44 of row 5. Within one test the screen, files and
 * faults of the shared platform carry over from call to call, so some tests build a fresh
 * TestPlatform for each case.
 */
#include "shell/file_chooser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "shell/archive_folder_test_fixture.h"
#include "shell/messages.h"
#include "shell/shell_test_tables.h"

namespace {

namespace fs = std::filesystem;

// The text is cut to 79 characters, but the number beside it comes from the uncut text plus one:
// "C:" gives 3, and 120 characters give 121 next to a 79-character string. That is how a directory
// too long to be held can still be told from one that fits.
DataDirectory Directory(std::string_view text) {
  return {std::string(text.substr(0, 79)), static_cast<int16_t>(text.size() + 1)};
}

struct FileChooserTest : ArchiveFolderTest {
  FileChooserTest() : ArchiveFolderTest(shell_test::kTables) {}
  // RunScript's answer is dropped here: if the keys run out before the chooser returns, the caller
  // gets a ChosenFile that was never assigned. Queue the whole name and its Enter beforehand.
  ChosenFile Choose(const DataDirectory& d, int row, bool list, std::string_view prompt, bool report) {
    ChosenFile out;
    RunScript([&] { out = ChooseArchiveFile(sh, d, row, list, kArchiveExtension, prompt, report); });
    return out;
  }
  // True means only that the script ran to its end, not that a file was renamed; the tests look at
  // the folder and the alert for that.
  bool Rename() {
    return RunScript([&] { RenameArchiveFile(sh, Directory("C:"), kArchiveExtension); });
  }
  bool Delete() {
    return RunScript([&] { DeleteArchiveFile(sh, Directory("C:"), kArchiveExtension); });
  }
};

// The edges of the name length are 0, 1, 8 and 9 characters. Lower case is refused in the name and
// in the extension separately, and the extension must end the name, so "A.UDT.BAK" fails.
TEST(ArchiveFileNames, OnlyUpperCaseNamesOfOneToEightWithTheExtension) {
  struct Case {
    const char* name;
    bool archive;
  } cases[] = {
      {"A.UDT", true},        {"DEMO1.UDT", true},   {"12345678.UDT", true},
      {"123456789.UDT", false}, {".UDT", false},     {"a.udt", false},
      {"DEMO.udt", false},    {"demo.UDT", false},   {"A-B.UDT", false},
      {"A B.UDT", false},     {"A.UDTX", false},     {"A.UD", false},
      {"A.UDT.BAK", false},   {"README.TXT", false}, {"A", false},
      {"DEMO1.$$$", false},   {"\xC4.UDT", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsArchiveFileName(c.name, kArchiveExtension), c.archive) << c.name;
}

// The length is directory + backslash + name + ".UDT": 66 + 1 + 8 + 4 = 79 still fits, while 67
// makes 80 and gives an empty string. A name one shorter brings 67 back to 79, so the limit is on
// the whole path and not on the directory.
TEST(ArchiveFileNames, AComposedPathHoldsAtMost79Characters) {
  EXPECT_EQ(ComposeArchivePath(Directory("C:"), "DEMO1", kArchiveExtension), "C:\\DEMO1.UDT");
  EXPECT_EQ(ComposeArchivePath(Directory(std::string(66, 'D')), "ABCDEFGH", kArchiveExtension).size(), 79u);
  EXPECT_EQ(ComposeArchivePath(Directory(std::string(67, 'D')), "ABCDEFGH", kArchiveExtension), "");
  EXPECT_EQ(ComposeArchivePath(Directory(std::string(67, 'D')), "ABCDEFG", kArchiveExtension).size(), 79u);
  EXPECT_EQ(ComposeArchivePath(Directory(std::string(74, 'D')), "A", kArchiveExtension), "");
}

// Each entry takes 15 columns, the name right-aligned in 13 and two blanks after it, so five fill
// columns 5 to 79. The files are put out of order to show that the listing sorts them, with digits
// before letters; the sixth and seventh go to row 15.
TEST_F(FileChooserTest, ListsFivePerRowRightAlignedUnderTheHeading) {
  for (const char* n : {"F.UDT", "B.UDT", "A.UDT", "12345678.UDT", "E.UDT", "D.UDT", "C.UDT"}) Put(n, "x");
  SetTextColor(p.screen, kLightGray);
  EXPECT_TRUE(ListArchiveFiles(sh, "C:", kArchiveExtension));
  EXPECT_EQ(Text(p, 1, 12, 50), "    Directory of first 45 data files on drive C:: ");
  EXPECT_EQ(Text(p, 5, 14, 75),
            " 12345678.UDT          A.UDT          B.UDT          C.UDT          D.UDT  ");
  EXPECT_EQ(Text(p, 1, 14, 4), "    ");
  EXPECT_EQ(Text(p, 5, 15, 30), "        E.UDT          F.UDT  ");
  EXPECT_EQ(AttrAt(p, 13, 15), Attr(kLightGray, kBlack));
  EXPECT_EQ(Text(p, 1, 16, 80), std::string(80, ' '));
}

// 45 names make nine rows of five, 14 to 22. F44, counted from 0, is the last: row 14 + 8 and
// column 5 + 4 * 15 = 65.
TEST_F(FileChooserTest, AtMost45NamesAreListed) {
  for (int i = 0; i < 46; ++i) Put("F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".UDT", "x");
  EXPECT_TRUE(ListArchiveFiles(sh, "C:", kArchiveExtension));
  EXPECT_EQ(Text(p, 5, 14, 13), "      F00.UDT");
  EXPECT_EQ(Text(p, 65, 22, 15), "      F44.UDT  ");
  EXPECT_EQ(Text(p, 1, 23, 80), std::string(80, ' '));
  EXPECT_EQ(Dump(p).find("F45"), std::string::npos);
}

TEST_F(FileChooserTest, OtherNamesAndDirectoriesAreNotListed) {
  for (const char* n : {"a.udt", "NAME.udt", "TOOLONGNM.UDT", "A-B.UDT", "README.TXT", ".UDT", "A.UDTX",
                        "DEMO1.$$$"}) {
    Put(n, "x");
  }
  // A directory whose name would pass as an archive file, so only its kind can keep it out.
  fs::create_directory(HostPath("X.UDT"));
  EXPECT_FALSE(ListArchiveFiles(sh, "C:", kArchiveExtension));
  EXPECT_EQ(Text(p, 1, 12, 80), std::string(80, ' '));
  EXPECT_EQ(Text(p, 1, 14, 80), std::string(80, ' '));
}

TEST_F(FileChooserTest, DirectoriesThatListNothing) {
  Put("A.UDT", "x");
  // A trailing backslash, a missing folder and a plain file in the folder's place all count as an
  // empty listing, not as an I/O error.
  for (const char* d : {"C:\\", "C:\\NODIR", "C:\\A.UDT"}) {
    EXPECT_FALSE(ListArchiveFiles(sh, d, kArchiveExtension)) << d;
    EXPECT_EQ(p.files.result, kIoOk) << d;  // nothing left for a later CheckIo
  }
  EXPECT_EQ(Text(p, 1, 12, 80), std::string(80, ' '));
}

// The prompt starts at column 5 and the directory at column 33, over the prompt's last dots.
// "C:\DATA\" takes columns 33 to 40, so the eight places for the name are 41 to 48, and they alone
// are checked for reverse colours. The typed name comes back in upper case.
TEST_F(FileChooserTest, AsksForANameBetweenTheDirectoryAndTheExtension) {
  fs::create_directory(HostPath("DATA"));
  Put("DATA/OLD.UDT", "x");
  Name("demo1");
  ChosenFile f = Choose(Directory("C:\\DATA"), 8, true, "Enter output file name.........", false);
  EXPECT_EQ(f.path, "C:\\DATA\\DEMO1.UDT");
  EXPECT_FALSE(f.reported);
  EXPECT_EQ(Text(p, 5, 8, 48), "Enter output file name......C:\\DATA\\DEMO1   .UDT");
  EXPECT_EQ(AttrAt(p, 5, 8), Attr(kWhite, kBlack));
  EXPECT_EQ(AttrAt(p, 35, 8), Attr(kWhite, kBlack));
  for (int col = 41; col <= 48; ++col) EXPECT_EQ(AttrAt(p, col, 8), Attr(kBlack, kLightGray)) << col;
  EXPECT_EQ(Text(p, 5, 12, 50), "Directory of first 45 data files on drive C:\\DATA:");
  EXPECT_EQ(Text(p, 5, 14, 13), "      OLD.UDT");
}

// An empty path with reported false means the user gave no name, which a caller can tell from a
// failure that has already put up its alert.
TEST_F(FileChooserTest, NoNameTypedIsNoFile) {
  Name("");
  ChosenFile f = Choose(Directory("C:"), 6, false, "Enter new file name...........", false);
  EXPECT_EQ(f.path, "");
  EXPECT_FALSE(f.reported);
  EXPECT_EQ(Text(p, 33, 6, 15), "C:\\        .UDT");
}

// With the report on, an empty listing ends the call before the prompt, so no keys are queued for
// the first two calls. The alert adds its own backslash to the directory, hence the doubled one
// for "C:\".
TEST_F(FileChooserTest, AnEmptyListingIsReportedOrPassedOver) {
  ChosenFile f = Choose(Directory("C:"), 8, true, "Enter input file name.........", true);
  EXPECT_EQ(f.path, "");
  EXPECT_TRUE(f.reported);
  EXPECT_EQ(Alert(21), "No files found at C:\\");
  EXPECT_EQ(Text(p, 5, 8, 30), std::string(30, ' '));  // no prompt

  // A directory with a backslash at its end never lists anything.
  Put("A.UDT", "x");
  f = Choose(Directory("C:\\"), 8, true, "Enter input file name.........", true);
  EXPECT_TRUE(f.reported);
  EXPECT_EQ(Alert(22), "No files found at C:\\\\");

  // Without the report the prompt follows, and the name is still usable.
  Name("a");
  f = Choose(Directory("C:\\"), 8, true, "Enter output file name.........", false);
  EXPECT_EQ(f.path, "C:\\\\A.UDT");
  EXPECT_EQ(Text(p, 5, 8, 10), "Enter outp");
}

// A data directory too long for the screen and the 79-character path: the
// field lands where the screen would put it, nothing goes off the screen, and
// a name that does not fit whole is refused before any file is touched.
TEST_F(FileChooserTest, LongDataDirectories) {
  // At 46 the name starts in the last column of row 8 and wraps after one character; at 47 it
  // starts at column 1 of row 9. 66 and 67 are the two sides of the limit for an eight-character
  // name, and 80 and up exceed what Directory keeps.
  for (size_t length : {46u, 47u, 50u, 66u, 67u, 70u, 73u, 74u, 79u, 80u, 120u, 255u}) {
    TestPlatform t;
    Shell s{&t.p, &shell_test::kTables, {}};
    // A host path without a drive letter, of exactly this length.
    std::string text = dir + "/" + std::string(length - dir.size() - 1, 'L');
    if (length <= 79) {
      fs::create_directory(text);
      std::ofstream(text + "/A.UDT") << "x";
    }
    DataDirectory d = Directory(text);
    for (std::string_view name : {"ABCDEFGH", "XYZ"}) {
      t.terminal.Type(name);
      t.terminal.Press({kEnter});
      ChosenFile f;
      EXPECT_TRUE(RunScript([&] {
        f = ChooseArchiveFile(s, d, 8, true, kArchiveExtension, "Enter output file name.........", false);
      })) << length;
      const bool fits = length + 1 + name.size() + 4 <= 79;
      EXPECT_EQ(f.path.empty(), !fits) << length << " " << name;
      EXPECT_EQ(f.reported, !fits) << length << " " << name;
      if (fits) {
        EXPECT_EQ(f.path, text + "\\" + std::string(name) + ".UDT");
        // The name stands on the template's blanks, where the screen wraps them.
        const int cell = 7 * 80 + 32 + static_cast<int>(length) + 1;
        std::string field;
        for (int i = 0; i < static_cast<int>(name.size()); ++i) {
          field += static_cast<char>(t.p.screen.cells[static_cast<size_t>(cell + i)].ch);
        }
        EXPECT_EQ(field, name) << length;
        // The extension stands behind the field's eight places, wrapped or not.
        std::string ext;
        for (int i = 0; i < 4; ++i) {
          ext += static_cast<char>(t.p.screen.cells[static_cast<size_t>(cell + 8 + i)].ch);
        }
        EXPECT_EQ(ext, ".UDT") << length;
      } else {
        EXPECT_EQ(Text(t.p, 44, 5, 32), "Path too long for this file name") << length;
      }
      EXPECT_LE(t.p.screen.cursor_row, 25);
    }
    if (length <= 79) {
      // Choosing a name neither creates nor removes a file, so the folder still yields A.UDT.
      EXPECT_EQ(fs::directory_iterator(text)->path().filename(), "A.UDT");
      fs::remove_all(text);
    }
  }
}

// The first queued name answers the old-name prompt and the second the new one. Row 14 still shows
// DEMO1 afterwards because the listing was drawn before the rename.
TEST_F(FileChooserTest, RenameMovesTheFileToTheNewName) {
  Put("DEMO1.UDT", "one");
  Name("demo1");
  Name("demo3");
  EXPECT_TRUE(Rename());
  EXPECT_EQ(Text(p, 1, 1, 11), "RENAME FILE");
  EXPECT_EQ(Text(p, 5, 6, 28), "Enter old file name.........");
  EXPECT_EQ(Text(p, 33, 6, 15), "C:\\DEMO1   .UDT");
  EXPECT_EQ(Text(p, 5, 8, 28), "Enter new file name.........");
  EXPECT_EQ(Text(p, 33, 8, 15), "C:\\DEMO3   .UDT");
  EXPECT_EQ(Text(p, 5, 14, 13), "    DEMO1.UDT");
  EXPECT_EQ(Names(), std::vector<std::string>{"DEMO3.UDT"});
  EXPECT_EQ(Get("DEMO3.UDT"), "one");
  EXPECT_EQ(Alert(20), std::string(20, ' '));
}

TEST_F(FileChooserTest, RenameOntoAnExistingNameIsRefused) {
  Put("DEMO1.UDT", "one");
  Put("DEMO2.UDT", "two");
  WriteAt(sh, "SCREEN", 10, 20, false, false);
  Name("DEMO1");
  Name("DEMO2");
  EXPECT_TRUE(Rename());
  EXPECT_EQ(Alert(18), "File access denied");
  EXPECT_EQ(Text(p, 5, 14, 13), "             ");  // cleared for the message
  EXPECT_EQ(Get("DEMO1.UDT"), "one");
  EXPECT_EQ(Get("DEMO2.UDT"), "two");
}

// The faults stop the rename at two different steps, the opening of the old file for writing and
// the rename itself, and both give the same message. In every case the folder must be left as it
// was.
TEST_F(FileChooserTest, RenameFailures) {
  Put("DEMO1.UDT", "one");
  struct Case {
    const char* name;
    const char* old_name;
    FileFaults faults;
    const char* message;
  } cases[] = {
      {"old file missing", "GONE", {}, "File not found"},
      {"read-only file", "DEMO1", {.open_write_errno = EACCES}, "File access denied"},
      {"rename refused", "DEMO1", {.rename_errno = EACCES}, "File access denied"},
  };
  for (const Case& c : cases) {
    TestPlatform t;
    t.p.files.current_directory = dir;
    // Index 2 is drive C, counted from A as 0.
    t.p.host.drives[2] = dir;
    t.p.files.faults = c.faults;
    Shell s{&t.p, &shell_test::kTables, {}};
    t.terminal.Type(c.old_name);
    t.terminal.Press({kEnter});
    t.terminal.Type("NEW");
    t.terminal.Press({kEnter});
    // RenameArchiveFile itself returns true even when the rename failed, as the failure has
    // already been shown; the outer check says that the script finished.
    EXPECT_TRUE(RunScript([&] { EXPECT_TRUE(RenameArchiveFile(s, Directory("C:"), kArchiveExtension)); }));
    EXPECT_EQ(Text(t.p, 44, 5, static_cast<int>(std::string_view(c.message).size())), c.message) << c.name;
    EXPECT_EQ(Names(), std::vector<std::string>{"DEMO1.UDT"}) << c.name;
  }
}

// No keys are queued, so both calls can finish only by returning before they ask for a name.
TEST_F(FileChooserTest, RenameOrDeleteInAnEmptyDirectoryReportsIt) {
  EXPECT_TRUE(Rename());
  EXPECT_EQ(Alert(21), "No files found at C:\\");
  EXPECT_TRUE(Delete());
  EXPECT_EQ(Alert(21), "No files found at C:\\");
  EXPECT_EQ(Text(p, 1, 1, 11), "DELETE FILE");
}

TEST_F(FileChooserTest, DeleteAsksFirst) {
  Put("DEMO1.UDT", "one");
  Name("demo1");
  // 'x' is neither answer and must not settle the question; the 'n' after it does, and the file
  // stays.
  Keys({Ch('x'), Ch('n')});
  EXPECT_TRUE(Delete());
  EXPECT_EQ(Text(p, 1, 1, 11), "DELETE FILE");
  EXPECT_EQ(Text(p, 5, 6, 28), "Enter file to be deleted....");
  EXPECT_EQ(Text(p, 16, 8, 48), "Are you sure you want this file deleted?  (Y/N) ");
  EXPECT_EQ(AttrAt(p, 16, 8), Attr(kWhite, kBlack));
  EXPECT_TRUE(Exists("DEMO1.UDT"));

  Name("demo1");
  Keys({Ch('y')});
  EXPECT_TRUE(Delete());
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(Alert(20), std::string(20, ' '));
}

TEST_F(FileChooserTest, AFileThatCannotBeOpenedIsNotDeleted) {
  Put("DEMO1.UDT", "one");
  // Refusing the opening and refusing the erase must look alike to the user: the same alert, and
  // the file still there.
  for (FileFaults f : {FileFaults{.open_write_errno = EACCES}, FileFaults{.erase_errno = EACCES}}) {
    p.files.faults = f;
    Name("DEMO1");
    Keys({Ch('Y')});
    EXPECT_TRUE(Delete());
    EXPECT_EQ(Alert(18), "File access denied");
    EXPECT_TRUE(Exists("DEMO1.UDT"));
  }
}

}  // namespace
