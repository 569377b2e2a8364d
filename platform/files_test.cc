/*
 * Runs the DOS-style file layer against real files in a temporary folder and checks both the
 * result code and the bytes left on the host. A DosFile is bound to a DOS name, then created or
 * opened, used and closed; a failure on the way stays pending in the FileSystem until TakeIoResult
 * hands it back and resets it to kIoOk. One take can therefore cover a whole run of calls, while a
 * failure left untaken would hide those after it. The faults in the FileSystem imitate host errors
 * that are hard to bring about, such as a full disk or a failing close.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_directory.h"
#include "platform/dos_safe_write.h"
#include "platform/files_test_fixture.h"

namespace {

namespace fs = std::filesystem;

// The codes stand here as plain numbers, so a changed constant shows up. Several errors share one
// code: EACCES, EPERM, EEXIST and EROFS all become 5, and EIO, EINVAL and ELOOP end at 255.
TEST(IoCodeForErrno, HostErrorsMapOntoTheDosCodes) {
  struct Case {
    int err;
    int16_t code;
  } cases[] = {
      {0, kIoOk},           {ENOENT, 2},   {ENOTDIR, 3},  {EMFILE, 4},   {EACCES, 5},
      {EPERM, 5},           {EEXIST, 5},   {EROFS, 5},    {EBADF, 6},    {EXDEV, 17},
      {ENOSPC, 101},        {EIO, 255},    {EINVAL, 255}, {ELOOP, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(IoCodeForErrno(c.err), c.code) << c.err;
}

TEST_F(FilesTest, RecordsWrittenAreReadBack) {
  DosFile f;
  DosBind(files, host, f, "REC.DAT");
  DosCreate(files, f, 4);
  // 200 and 255 do not fit a signed char, so a sign slip on the way to the file or back would
  // show.
  DosWriteRecord(files, f, std::vector<uint8_t>{1, 2, 200, 255});
  DosWriteRecord(files, f, std::vector<uint8_t>{5, 6, 7, 8});
  DosClose(files, f);
  // One take answers for the create, both writes and the close, since the first failure among them
  // would still be pending.
  ASSERT_EQ(TakeIoResult(files), kIoOk);
  EXPECT_EQ(Get("REC.DAT"), std::string("\x01\x02\xC8\xFF\x05\x06\x07\x08", 8));

  std::vector<uint8_t> rec(4);
  DosOpenExisting(files, f, 4);
  EXPECT_EQ(DosReadRecord(files, f, rec), 4u);
  EXPECT_EQ(rec, (std::vector<uint8_t>{1, 2, 200, 255}));
  DosClose(files, f);
  EXPECT_EQ(TakeIoResult(files), kIoOk);
}

TEST_F(FilesTest, CreateTruncatesAnExistingFile) {
  Put("OLD.DAT", "0123456789");
  DosFile f;
  DosBind(files, host, f, "OLD.DAT");
  // Without truncation the two bytes would only overwrite the start and leave "ab23456789".
  DosCreate(files, f, 2);
  DosWriteRecord(files, f, std::vector<uint8_t>{'a', 'b'});
  DosClose(files, f);
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  EXPECT_EQ(Get("OLD.DAT"), "ab");
}

TEST_F(FilesTest, CreateNewRefusesEveryNameThatIsTaken) {
  DosFile f;
  DosBind(files, host, f, "NEW.TMP");
  DosCreateNew(files, f, 1);
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  DosClose(files, f);
  // The file made by the first call is still there after the close, so the same name is now
  // refused.
  DosCreateNew(files, f, 1);
  EXPECT_EQ(TakeIoResult(files), kIoAccessDenied);

  // A link to nowhere must not lead the write somewhere else.
  fs::create_symlink(Path("elsewhere"), Path("LINK.TMP"));
  DosBind(files, host, f, "LINK.TMP");
  DosCreateNew(files, f, 1);
  EXPECT_EQ(TakeIoResult(files), kIoAccessDenied);
  EXPECT_FALSE(fs::exists(Path("elsewhere")));
}

TEST_F(FilesTest, AShortRecordIsADiskReadErrorWithTheBytesThatCame) {
  Put("SHORT.DAT", "abc");
  DosFile f;
  DosBind(files, host, f, "SHORT.DAT");
  DosOpenExisting(files, f, 6);
  // The filler shows which bytes the read touched: of six asked for, three arrive and the last
  // three stay 'z' instead of being cleared.
  std::vector<uint8_t> rec(6, 'z');
  EXPECT_EQ(DosReadRecord(files, f, rec), 3u);
  EXPECT_EQ(std::string(rec.begin(), rec.end()), "abczzz");
  EXPECT_EQ(TakeIoResult(files), kIoDiskRead);
  DosClose(files, f);
  // The read error was taken above, so this result belongs to the close alone.
  EXPECT_EQ(TakeIoResult(files), kIoOk);
}

TEST_F(FilesTest, OpenFailuresCarryTheirDosCodes) {
  Put("PLAIN", "x");
  fs::create_directory(Path("SUB"));
  // A missing directory gives the same code as a missing file, because the host reports ENOENT for
  // both. A plain file used as a directory gives ENOTDIR, and so code 3.
  struct Case {
    const char* name;
    int16_t code;
  } cases[] = {
      {"MISSING.DAT", kIoFileNotFound},
      {"NODIR\\X.DAT", kIoFileNotFound},
      {"PLAIN\\X.DAT", kIoPathNotFound},  // a file where a directory should be
      {"SUB", kIoAccessDenied},           // a directory is no file
      {"", kIoFileNotFound},
  };
  for (const Case& c : cases) {
    DosFile f;
    DosBind(files, host, f, c.name);
    DosOpenExisting(files, f, 1);
    // Taken between the two ways of opening, or the first failure would be read again as the
    // second one's.
    EXPECT_EQ(TakeIoResult(files), c.code) << c.name;
    DosOpenText(files, f);
    EXPECT_EQ(TakeIoResult(files), c.code) << c.name;
    // A refused open must leave no descriptor behind.
    EXPECT_EQ(f.fd, -1);
  }
}

// A FIFO or device put in a file's place would hold a blocking open or read
// for ever: every open refuses it at once, as it does a directory.
TEST_F(FilesTest, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  // Nothing has the other end of the FIFO open, so an open that waits would hang the test rather
  // than fail it.
  ASSERT_EQ(::mkfifo(Path("FIFO.DAT").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Path("ZERO.DAT"));
  fs::create_symlink("/dev/null", Path("NULL.DAT"));
  Put("REAL.DAT", "x");
  fs::create_symlink(Path("REAL.DAT"), Path("LINK.DAT"));
  for (const char* name : {"FIFO.DAT", "ZERO.DAT", "NULL.DAT"}) {
    DosFile f;
    DosBind(files, host, f, name);
    DosOpenExisting(files, f, 1);
    EXPECT_EQ(TakeIoResult(files), kIoAccessDenied) << name;
    DosOpenText(files, f);
    EXPECT_EQ(TakeIoResult(files), kIoAccessDenied) << name;
    DosCreate(files, f, 1);
    EXPECT_EQ(TakeIoResult(files), kIoAccessDenied) << name;
    EXPECT_EQ(f.fd, -1) << name;
  }
  // The refused create must leave the FIFO in place, not put a regular file there.
  EXPECT_TRUE(fs::is_fifo(Path("FIFO.DAT")));
  DosFile f;
  DosBind(files, host, f, "LINK.DAT");  // a link to a regular file is that file
  DosOpenText(files, f);
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  DosClose(files, f);
}

TEST_F(FilesTest, AnOutsizedTextFileIsReadOnlyToItsBound) {
  // Each line is 100 bytes with its line feed, which makes the number of lines up to the bound
  // easy to work out.
  std::string line = std::string(99, 'x') + "\n";
  std::string text;
  while (text.size() < kMaxTextFile + 100000) text += line;
  Put("BIG.TXT", text);
  DosFile f;
  DosBind(files, host, f, "BIG.TXT");
  DosOpenText(files, f);
  size_t lines = 0;
  std::string got;
  while (DosReadLine(files, f, got)) ++lines;
  DosClose(files, f);
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  // The counter starts at zero because each test gets a fixture, and so a FileSystem, of its own.
  EXPECT_EQ(files.counters.bytes_read, kMaxTextFile);
  // Rounds up, since a line cut by the bound still counts as one. With a bound of 250 this would
  // be (250 + 99) / 100 = 3: two whole lines and half of a third.
  EXPECT_EQ(lines, (kMaxTextFile + line.size() - 1) / line.size());
}

TEST_F(FilesTest, ANameWithANulByteIsNeverOpenedShortened) {
  Put("A", "x");
  DosFile f;
  // The length has to be given; without it the string would end at the NUL and be just "A", the
  // very name that must not be reached.
  DosBind(files, host, f, std::string("A\0B", 3));
  DosOpenExisting(files, f, 1);
  EXPECT_EQ(TakeIoResult(files), kIoPathNotFound);
  DosErase(files, f);
  EXPECT_EQ(TakeIoResult(files), kIoPathNotFound);
  EXPECT_TRUE(fs::exists(Path("A")));
}

// CI runs as root, where a read-only file still opens for writing: the fault
// makes the layer refuse as the host does for everyone else.
TEST_F(FilesTest, AFileThatRefusesWritingCannotBeOpenedForReadAndWrite) {
  Put("RO.DAT", "data");
  // The fault stays set for both opens below that want to write.
  files.faults.open_write_errno = EACCES;
  DosFile f;
  DosBind(files, host, f, "RO.DAT");
  DosOpenExisting(files, f, 1);
  EXPECT_EQ(TakeIoResult(files), kIoAccessDenied);
  DosCreate(files, f, 1);
  EXPECT_EQ(TakeIoResult(files), kIoAccessDenied);
  // The create was refused before it truncated anything.
  EXPECT_EQ(Get("RO.DAT"), "data");
  DosOpenText(files, f);  // reading alone still works
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  DosClose(files, f);
}

// The same case on the host itself; it can only hold for a user that the
// permission bits bind, so it is skipped as root.
TEST_F(FilesTest, AReadOnlyFileOnTheHostCannotBeOpenedForWriting) {
  if (::geteuid() == 0) GTEST_SKIP() << "root opens read-only files for writing";
  Put("RO.DAT", "data");
  ::chmod(Path("RO.DAT").c_str(), 0444);
  DosFile f;
  DosBind(files, host, f, "RO.DAT");
  DosOpenExisting(files, f, 1);
  EXPECT_EQ(TakeIoResult(files), kIoAccessDenied);
}

TEST_F(FilesTest, AFullDiskIsADiskWriteErrorAfterWhatFitted) {
  // The first record uses four of the six bytes. The second finds room for two, so "ef" is written
  // and the rest fails.
  files.faults.space_left = 6;
  DosFile f;
  DosBind(files, host, f, "FULL.DAT");
  DosCreate(files, f, 4);
  DosWriteRecord(files, f, std::vector<uint8_t>{'a', 'b', 'c', 'd'});
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  DosWriteRecord(files, f, std::vector<uint8_t>{'e', 'f', 'g', 'h'});
  EXPECT_EQ(TakeIoResult(files), kIoDiskWrite);
  EXPECT_EQ(files.faults.space_left, 0);
  DosClose(files, f);
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  EXPECT_EQ(Get("FULL.DAT"), "abcdef");
}

TEST_F(FilesTest, FlushAndCloseFailuresAreReported) {
  Put("F.DAT", "old");
  files.faults.sync_errno = EIO;
  // The new content goes to F.TMP first. When the sync fails, F.DAT must keep its old bytes and
  // F.TMP must be gone.
  DosWriteFileSafely(files, host, "F.DAT", "F.TMP", std::vector<uint8_t>{'n'});
  EXPECT_EQ(TakeIoResult(files), kIoUnknown);
  EXPECT_EQ(Get("F.DAT"), "old");
  EXPECT_FALSE(fs::exists(Path("F.TMP")));
  // Clears the sync fault, so the next failure can only come from the close.
  files.faults = {};
  DosFile f;
  DosBind(files, host, f, "F.DAT");
  DosCreate(files, f, 1);
  // Set after the create, so that the file is properly open when the close fails.
  files.faults.close_errno = EIO;
  DosClose(files, f);
  EXPECT_EQ(TakeIoResult(files), kIoUnknown);
  EXPECT_EQ(f.fd, -1);  // closed all the same
}

TEST_F(FilesTest, TheFirstFailureStaysUntilTakenWhileLaterCallsStillRun) {
  Put("OK.DAT", "x");
  DosFile missing, ok;
  DosBind(files, host, missing, "NONE.DAT");
  DosOpenExisting(files, missing, 1);
  DosBind(files, host, ok, "OK.DAT");
  DosOpenExisting(files, ok, 1);
  // The second open does its work although the first one's failure is still pending.
  EXPECT_NE(ok.fd, -1);
  DosClose(files, ok);
  EXPECT_EQ(ok.fd, -1);
  EXPECT_EQ(TakeIoResult(files), kIoFileNotFound);
  // The take before this one cleared the result; the later successes neither replaced the failure
  // nor added one.
  EXPECT_EQ(TakeIoResult(files), kIoOk);
}

// A step the caller did not ask for runs with the caller's result aside,
// and leaves it as it was, failure or none.
TEST_F(FilesTest, AResultSetAsideComesBackAsItWas) {
  DosFile missing;
  DosBind(files, host, missing, "NONE.DAT");
  DosOpenExisting(files, missing, 1);
  {
    IoResultAside aside(files);
    // Inside the scope the result starts clean, although the failure from the open above has not
    // been taken.
    EXPECT_EQ(files.result, kIoOk);
    DosOpenText(files, missing);
    EXPECT_EQ(TakeIoResult(files), kIoFileNotFound);
    DosOpenText(files, missing);
  }
  EXPECT_EQ(TakeIoResult(files), kIoFileNotFound);
  {
    // Nothing is pending outside this time, so the failure left inside has to vanish with the
    // scope. In the block above both failures have the same code and could not be told apart.
    IoResultAside aside(files);
    DosOpenText(files, missing);
  }
  EXPECT_EQ(TakeIoResult(files), kIoOk);
}

TEST_F(FilesTest, StateErrorsOfTheFileVariable) {
  DosFile unbound;
  DosOpenExisting(files, unbound, 1);
  EXPECT_EQ(TakeIoResult(files), kIoFileNotAssigned);

  DosFile f;
  DosBind(files, host, f, "S.DAT");
  std::vector<uint8_t> rec(1);
  // Bound but never opened: that is a different error from the unbound variable above.
  DosReadRecord(files, f, rec);
  EXPECT_EQ(TakeIoResult(files), kIoFileNotOpen);
  DosClose(files, f);
  EXPECT_EQ(TakeIoResult(files), kIoFileNotOpen);

  Put("S.DAT", "line\r\n");
  // An open text file refuses records in both directions; further down, a file opened for records
  // refuses to give lines.
  DosOpenText(files, f);
  DosWriteRecord(files, f, rec);
  EXPECT_EQ(TakeIoResult(files), kIoNotOpenForOutput);
  DosReadRecord(files, f, rec);
  EXPECT_EQ(TakeIoResult(files), kIoNotOpenForInput);
  DosClose(files, f);

  DosOpenExisting(files, f, 1);
  std::string line;
  EXPECT_FALSE(DosReadLine(files, f, line));
  EXPECT_EQ(TakeIoResult(files), kIoNotOpenForInput);
  DosClose(files, f);
}

TEST_F(FilesTest, TextLinesEndWithCrLfOrLf) {
  // Lines also expects a result of kIoOk after its close, so each of these texts must be read
  // without an error.
  EXPECT_EQ(Lines("one\r\ntwo\nthree\r\n"), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(Lines("last line open"), (std::vector<std::string>{"last line open"}));
  EXPECT_EQ(Lines(""), std::vector<std::string>{});
  EXPECT_EQ(Lines("\r\n\r\nx"), (std::vector<std::string>{"", "", "x"}));
  // A carriage return without a line feed is a character of the line.
  EXPECT_EQ(Lines("a\rb\r\n"), (std::vector<std::string>{"a\rb"}));
}

TEST_F(FilesTest, TextLinesKeepEveryByte) {
  std::string all;
  // CR and LF are left out because they could end a line; 253 byte values remain. Cut at 200 they
  // make lines of 200 and 53 characters, both below the 255 that a line keeps.
  for (int b = 1; b < 256; ++b) {
    if (b != '\n' && b != '\r') all += static_cast<char>(b);
  }
  std::vector<std::string> lines = Lines(all.substr(0, 200) + "\r\n" + all.substr(200) + "\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0] + lines[1], all);
}

TEST_F(FilesTest, OnlyTheFirst255CharactersOfALineAreKept) {
  std::string longline = std::string(255, 'x') + std::string(5000, 'y');
  std::vector<std::string> lines = Lines("short\r\n" + longline + "\r\nnext\r\n");
  ASSERT_EQ(lines.size(), 3u);
  // The 5000 characters past the limit are skipped up to the line end. They must not come back as
  // lines of their own, which the count of three checks.
  EXPECT_EQ(lines[1], std::string(255, 'x'));
  EXPECT_EQ(lines[2], "next");
}

TEST_F(FilesTest, ALineEndSplitAcrossReadsIsOneLineEnd) {
  // The layer reads ahead in blocks; put the CR last in the first block.
  for (size_t at : {4095u, 4096u, 8191u}) {
    // With 4095 letters the CR is byte 4095, the last of the first 4096, and its LF opens the next
    // block. With 4096 letters both fall into the second block.
    std::string text = std::string(at, 'a');
    // Keeps the line before the CR short, 94 letters for 4095. In a line longer than 255
    // characters a stray CR would be cut off and the last check could not see it.
    for (size_t i = 0; i < at; i += 100) text[i] = '\n';
    text += "\r\nend";
    std::vector<std::string> lines = Lines(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "end") << at;
    EXPECT_NE(lines[lines.size() - 2].back(), '\r') << at;
  }
}

TEST_F(FilesTest, AReadFailureEndsTheText) {
  Put("T.TXT", "one\r\ntwo\r\n");
  DosFile f;
  DosBind(files, host, f, "T.TXT");
  DosOpenText(files, f);
  // Set once the file is open, so the failure falls on the reading. The file still holds two
  // lines, so false cannot mean its end here; the result code tells the two apart.
  files.faults.read_errno = EIO;
  std::string line;
  EXPECT_FALSE(DosReadLine(files, f, line));
  EXPECT_EQ(TakeIoResult(files), kIoUnknown);
  DosClose(files, f);
}

TEST_F(FilesTest, AppendedTextGoesAfterWhatTheFileHeld) {
  DosFile f;
  DosBind(files, host, f, "LOG.TXT");
  DosAppendText(files, f);  // a missing file is created
  DosWriteText(files, f, "one\n");
  DosClose(files, f);
  DosAppendText(files, f);
  DosWriteText(files, f, "two\n");
  DosFlush(files, f);
  DosClose(files, f);
  // Covers both rounds of append, write and close, and the flush.
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  EXPECT_EQ(Get("LOG.TXT"), "one\ntwo\n");

  // Text goes only to a file opened for it.
  DosOpenText(files, f);
  DosWriteText(files, f, "three\n");
  EXPECT_EQ(TakeIoResult(files), kIoNotOpenForOutput);
  DosClose(files, f);
  // Open for writing, but in records, so text is still refused.
  DosCreate(files, f, 4);
  DosWriteText(files, f, "four");
  EXPECT_EQ(TakeIoResult(files), kIoNotOpenForOutput);
  DosClose(files, f);
  DosWriteText(files, f, "five");
  EXPECT_EQ(TakeIoResult(files), kIoFileNotOpen);
}

TEST_F(FilesTest, AppendingFailsAsWritingDoes) {
  DosFile f;
  DosBind(files, host, f, "LOG.TXT");
  files.faults.open_write_errno = EACCES;
  DosAppendText(files, f);
  EXPECT_EQ(TakeIoResult(files), kIoAccessDenied);
  files.faults.open_write_errno = 0;
  // Three of the five characters fit; they stay in the file although the write is reported as
  // failed.
  files.faults.space_left = 3;
  DosAppendText(files, f);
  DosWriteText(files, f, "12345");
  EXPECT_EQ(TakeIoResult(files), kIoDiskWrite);
  DosClose(files, f);
  EXPECT_EQ(Get("LOG.TXT"), "123");
  // Appending creates a missing file but not a missing directory.
  DosBind(files, host, f, "NODIR\\LOG.TXT");
  DosAppendText(files, f);
  EXPECT_EQ(TakeIoResult(files), kIoFileNotFound);
}

TEST_F(FilesTest, DrivePathsLandInTheDrivesDirectory) {
  fs::create_directories(Path("drive-c/DATA"));
  // Drives are indexed by letter from A = 0, so 2 is C:.
  host.drives[2] = "drive-c";  // relative: inside the current directory
  DosFile f;
  DosBind(files, host, f, "C:\\DATA\\X.UDT");
  EXPECT_EQ(f.host_path, Path("drive-c/DATA/X.UDT"));
  DosCreate(files, f, 1);
  DosWriteRecord(files, f, std::vector<uint8_t>{'!'});
  DosClose(files, f);
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  EXPECT_EQ(Get("drive-c/DATA/X.UDT"), "!");

  std::vector<DirEntry> found;
  // The listing finds the file through the same drive mapping and gives its bare name, without
  // drive or directory.
  DosListFiles(files, host, "C:\\DATA", found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "X.UDT");
}

}  // namespace
