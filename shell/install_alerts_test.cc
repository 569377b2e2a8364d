/*
 * Writes real INSTALL.DTA files into a temporary folder, or injects faults into the file layer,
 * then checks both the record that comes back and what the screen shows. MENU is drawn beforehand
 * as a marker: it survives a missing file and vanishes when an unreadable one clears the screen.
 * The closing tests cover the message table, CheckIo and FileExists, which share the file layer's
 * single result code.
 */
#include "shell/install_alerts.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "shell/shell_test_tables.h"
#include "shell/io_check.h"
#include "shell/messages.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/test_platform.h"

namespace {

using namespace shell_test;

namespace fs = std::filesystem;

constexpr std::string_view kUnreadable = "Unable to read installation file. Please reinstall program.";

// The iteration holds a descriptor of its own, which is counted too. That adds the same amount to
// each call, so only the difference between two calls means anything.
int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Member order matters: dir is copied from folder, and sh keeps the address of tp.p, so each must
// be declared after what it uses.
struct InstallFileTest : ::testing::Test {
  InstallFileTest() {
    tp.p.files.current_directory = dir;
    // Something on screen that a clear must remove.
    WriteAt(sh, "MENU", 23, 10, false, false);
  }

  void Put(const std::string& bytes) const {
    // The temporary stream truncates an earlier file and closes at the end of the statement, so
    // the bytes are in place before the next read.
    std::ofstream(dir + "/INSTALL.DTA", std::ios::binary) << bytes;
  }
  // Encodes a full-size record, so tests can cut it short or append to it.
  static std::string Record(uint16_t port, std::string_view data, std::string_view program) {
    InstallRecord r{port, std::string(data), std::string(program)};
    InstallBytes b{};
    EXPECT_TRUE(EncodeInstallRecord(r, b));
    return std::string(b.begin(), b.end());
  }
  InstallRecord Read() {
    InstallRecord rec;
    ReadInstallFile(sh, rec);
    return rec;
  }
  // The alert as it stands from column 44 of row 5, wrapping onto row 6.
  std::string Alert(size_t len) const {
    // Columns 44 to 80 are 37 characters; a longer alert goes on at column 1 of row 6, and the two
    // pieces are joined here.
    std::string a = Text(tp.p, 44, 5, 37) + Text(tp.p, 1, 6, 80);
    return a.substr(0, len);
  }

  TempFolder folder{"rpt-install"};
  std::string dir = folder.path;
  TestPlatform tp;
  Shell sh{&tp.p, &kTables, {}};
};

TEST_F(InstallFileTest, AMissingFileGivesTheAlertAndTheDefaults) {
  InstallRecord rec = Read();
  EXPECT_EQ(Alert(kMissingAlert.size()), kMissingAlert);
  EXPECT_TRUE(AttrBlinks(AttrAt(tp.p, 44, 5)));
  EXPECT_EQ(Text(tp.p, 23, 10, 4), "MENU");  // no clear
  // 257 is 0x0101: bit 15 is clear, so the default port is COM1.
  EXPECT_EQ(rec.port_word, 257);
  EXPECT_EQ(rec.data_directory, "C:");
  EXPECT_EQ(rec.program_directory, kDefaultProgramDirectory);
}

// A FIFO would hold a blocking open until some writer came: the program
// starts at once, as without the file.
TEST_F(InstallFileTest, AFifoInItsPlaceCountsAsMissingAndIsNeverWaitedFor) {
  ASSERT_EQ(::mkfifo((dir + "/INSTALL.DTA").c_str(), 0600), 0);
  InstallRecord rec = Read();
  EXPECT_EQ(Alert(kMissingAlert.size()), kMissingAlert);
  EXPECT_EQ(rec.port_word, 257);
  EXPECT_EQ(rec.data_directory, "C:");
}

TEST_F(InstallFileTest, TheAlignmentProgramsTablesGiveItsOwnAlertAndNoProgramDirectory) {
  ShellTables align = kTables;
  align.install_missing_alert = "Installation file not found";
  align.install_default_program_directory = "";
  // The local copy must stay alive for as long as sh is used, which here is the rest of the body.
  sh.tables = &align;
  InstallRecord rec = Read();
  EXPECT_EQ(Alert(27), "Installation file not found");
  EXPECT_EQ(rec.port_word, 257);
  EXPECT_EQ(rec.data_directory, "C:");
  EXPECT_EQ(rec.program_directory, "");
}

// CI runs as root, where a read-only file still opens for writing: the file
// layer's fault refuses the write access as the host does for other users.
TEST_F(InstallFileTest, AFileThatCannotBeOpenedForWritingCountsAsMissing) {
  // A valid record with values unlike the defaults, so that getting 257 and "C:" back proves the
  // file's content was not used.
  Put(Record(0x8000, "A:", "X"));
  tp.p.files.faults.open_write_errno = EACCES;
  InstallRecord rec = Read();
  EXPECT_EQ(Alert(kMissingAlert.size()), kMissingAlert);
  EXPECT_EQ(rec.port_word, 257);
  EXPECT_EQ(rec.data_directory, "C:");
}

TEST_F(InstallFileTest, AWholeRecordIsTakenWithoutAMessage) {
  Put(Record(0x8000, "A:", "C:\\RPT"));
  InstallRecord rec = Read();
  // All 37 columns blank means that no alert was drawn.
  EXPECT_EQ(Alert(37), std::string(37, ' '));
  EXPECT_EQ(Text(tp.p, 23, 10, 4), "MENU");
  EXPECT_EQ(rec.port_word, 0x8000);
  EXPECT_EQ(rec.data_directory, "A:");
  EXPECT_EQ(rec.program_directory, "C:\\RPT");
}

TEST_F(InstallFileTest, OnlyTheFirst514BytesOfALongerFileCount) {
  // A record is 2 bytes of port word and two fields of a length byte and 255 characters: 2 + 256 +
  // 256 = 514. The 86 extra bytes make the file 600 long.
  Put(Record(0x7FFF, "C:\\ARCHIVE", "") + std::string(86, '\xFF'));
  InstallRecord rec = Read();
  EXPECT_EQ(Alert(37), std::string(37, ' '));
  EXPECT_EQ(rec.port_word, 0x7FFF);
  EXPECT_EQ(rec.data_directory, "C:\\ARCHIVE");
}

TEST_F(InstallFileTest, ShortFilesGiveADiskReadErrorAndKeepWhatWasRead) {
  struct Case {
    size_t size;
    // The port word is stored low byte first, so 0x1234 begins with 0x34. A one-byte file
    // therefore yields 0x0034, the high byte staying zero.
    uint16_t port;
  } cases[] = {{0, 0}, {1, 0x0034}, {100, 0x1234}, {513, 0x1234}};
  // Both fields are filled to 255 characters, so a zero found in a field can only come from the
  // missing part of the file.
  const std::string full = Record(0x1234, std::string(255, 'D'), std::string(255, 'P'));
  for (const Case& c : cases) {
    TestPlatform t;
    t.p.files.current_directory = dir;
    Shell s{&t.p, &kTables, {}};
    Put(full.substr(0, c.size));
    int fds = OpenDescriptors();
    InstallRecord rec;
    ReadInstallFile(s, rec);
    EXPECT_EQ(OpenDescriptors(), fds) << c.size;  // the file was closed
    std::string alert = Text(t.p, 44, 5, 37) + Text(t.p, 1, 6, 80);
    EXPECT_EQ(alert.substr(0, kUnreadable.size()), kUnreadable) << c.size;
    EXPECT_EQ(rec.port_word, c.port) << c.size;
    // A length byte of 255 over a field cut short reads zeros, never beyond.
    size_t data_chars = c.size > 3 ? std::min<size_t>(c.size - 3, 255) : 0;
    // The length byte of the data directory is at offset 2, so it counts only in files longer than
    // 2 bytes.
    EXPECT_EQ(rec.data_directory.size(), c.size > 2 ? 255u : 0u) << c.size;
    // At 100 bytes, 97 characters follow the length byte and the first zero is at index 97. At 513
    // bytes the field is whole, so no zero is found.
    EXPECT_EQ(rec.data_directory.find('\0'), c.size > 2 && data_chars < 255 ? data_chars : std::string::npos)
        << c.size;
    // The second length byte is at offset 258. The 513-byte file has it and lacks just the last
    // character of the field.
    EXPECT_EQ(rec.program_directory.size(), c.size > 258 ? 255u : 0u) << c.size;
  }
}

TEST_F(InstallFileTest, AShortFileClearsTheScreenForItsMessages) {
  Put(std::string(100, 'x'));
  InstallRecord rec;
  ReadInstallFile(sh, rec);
  EXPECT_EQ(Text(tp.p, 23, 10, 4), "    ");  // the screen was cleared
  EXPECT_EQ(Alert(kUnreadable.size()), kUnreadable);
  EXPECT_TRUE(AttrBlinks(AttrAt(tp.p, 44, 5)));
  // The reinstall alert has overwritten the I/O message at the same place on the screen, so its
  // wording is checked through the table instead.
  EXPECT_EQ(IoResultMessage(kIoDiskRead), "Disk read error");
}

TEST_F(InstallFileTest, BytesOf128To255ArePassedOnAsTheyAre) {
  // These bytes are negative where char is signed, so any conversion on the way would change them.
  std::string data = "C:\\\x80\xB0\xFF";
  Put(Record(1, data, "\xE9"));
  InstallRecord rec = Read();
  EXPECT_EQ(rec.data_directory, data);
  EXPECT_EQ(rec.program_directory, "\xE9");
}

TEST_F(InstallFileTest, AReadFailureGivesItsMessageThenTheReinstallAlert) {
  Put(Record(1, "C:", ""));
  // The open succeeds and the read fails, so the record is left zero and empty, neither the file's
  // values nor the defaults.
  tp.p.files.faults.read_errno = EIO;
  InstallRecord rec = Read();
  EXPECT_EQ(Alert(kUnreadable.size()), kUnreadable);
  EXPECT_EQ(rec.port_word, 0);
  EXPECT_EQ(rec.data_directory, "");
  EXPECT_EQ(TakeIoResult(tp.p.files), kIoOk);  // nothing left behind
}

// Codes 1 and 18 lie just outside listed ones, and 255 and -1 are far off; all get the general
// text. Code 0 has an empty message.
TEST(IoResultMessage, EveryCodeOfTheTableAndTheRest) {
  struct Case {
    int16_t code;
    std::string_view text;
  } cases[] = {
      {2, "File not found"},          {3, "Path not found"},
      {4, "Too many open files"},     {5, "File access denied"},
      {6, "Invalid file handle"},     {12, "Invalid access code"},
      {15, "Invalid drive number"},   {16, "Cannot remove current directory"},
      {17, "Cannot rename across drives"}, {100, "Disk read error"},
      {101, "Disk write error"},      {102, "File not assigned"},
      {103, "File not open"},         {104, "File not open for input"},
      {105, "File not open for output"}, {106, "Invalid numeric format"},
      {1, "Unknown I/O error"},       {18, "Unknown I/O error"},
      {255, "Unknown I/O error"},     {-1, "Unknown I/O error"},
      {0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(IoResultMessage(c.code), c.text) << c.code;
}

TEST_F(InstallFileTest, CheckIoTakesTheCodeAndShowsItsMessage) {
  // Even with clear_first set, a zero result returns before the clear, so MENU stays.
  EXPECT_FALSE(CheckIo(sh, true));
  EXPECT_EQ(Text(tp.p, 23, 10, 4), "MENU");

  tp.p.files.result = kIoAccessDenied;
  EXPECT_TRUE(CheckIo(sh, false));
  EXPECT_EQ(Text(tp.p, 23, 10, 4), "MENU");
  EXPECT_EQ(Text(tp.p, 44, 5, 18), "File access denied");
  EXPECT_TRUE(AttrBlinks(AttrAt(tp.p, 44, 5)));
  // CheckIo took the code, so a second call would not report the same failure again.
  EXPECT_EQ(tp.p.files.result, kIoOk);

  tp.p.files.result = kIoFileNotFound;
  EXPECT_TRUE(CheckIo(sh, true));
  EXPECT_EQ(Text(tp.p, 23, 10, 4), "    ");
  // The four trailing blanks show that nothing of the longer message before it is left.
  EXPECT_EQ(Text(tp.p, 44, 5, 18), "File not found    ");
}

TEST_F(InstallFileTest, FileExistsOpensForWritingAndLeavesNoResult) {
  EXPECT_FALSE(FileExists(sh, "INSTALL.DTA"));
  Put("x");
  EXPECT_TRUE(FileExists(sh, "INSTALL.DTA"));
  // The file is still there; refusing write access alone makes it count as absent.
  tp.p.files.faults.open_write_errno = EROFS;
  EXPECT_FALSE(FileExists(sh, "INSTALL.DTA"));
  EXPECT_EQ(tp.p.files.result, kIoOk);
  EXPECT_EQ(Text(tp.p, 44, 5, 30), std::string(30, ' '));  // no message
}

}  // namespace
