/*
 * Exercises the directory calls (rename, erase, make, list) on real files and checks both the code
 * left in `files` and what is on disk afterwards. The result is taken after each call under test,
 * because the record holds the first failure until then and would report it in place of a later
 * one. Faults set in `files.faults` stay set, so each test that uses one does so in its last
 * steps.
 */
#include "platform/dos_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files_test_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST_F(FilesTest, RenameNeverReplacesAnExistingFile) {
  Put("OLD.UDT", "old");
  Put("NEW.UDT", "new");
  DosFile f;
  DosBind(files, host, f, "OLD.UDT");
  DosRename(files, host, f, "NEW.UDT");
  EXPECT_EQ(TakeIoResult(files), kIoAccessDenied);
  EXPECT_EQ(Get("OLD.UDT"), "old");
  EXPECT_EQ(Get("NEW.UDT"), "new");

  // The refused rename left f bound to OLD.UDT, so the same variable can be renamed again, and on
  // success its name follows the file.
  DosRename(files, host, f, "OTHER.UDT");
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  EXPECT_FALSE(fs::exists(Path("OLD.UDT")));
  EXPECT_EQ(Get("OTHER.UDT"), "old");
  EXPECT_EQ(f.name, "OTHER.UDT");
}

TEST_F(FilesTest, RenameOfAMissingFileOrAnOpenOneFails) {
  DosFile f;
  DosBind(files, host, f, "NONE.UDT");
  DosRename(files, host, f, "X.UDT");
  EXPECT_EQ(TakeIoResult(files), kIoFileNotFound);

  Put("OPEN.UDT", "x");
  DosBind(files, host, f, "OPEN.UDT");
  DosOpenExisting(files, f, 1);
  // X.UDT is free, so the refusal comes from f being open and not from a taken name.
  DosRename(files, host, f, "X.UDT");
  EXPECT_EQ(TakeIoResult(files), kIoAccessDenied);
  DosClose(files, f);
  // With f closed again and the new name free, the injected EXDEV is the one reason left to fail;
  // it maps to code 17.
  files.faults.rename_errno = EXDEV;
  DosRename(files, host, f, "X.UDT");
  EXPECT_EQ(TakeIoResult(files), kIoNotSameDevice);
  EXPECT_TRUE(fs::exists(Path("OPEN.UDT")));
}

TEST_F(FilesTest, EraseRemovesTheFile) {
  Put("E.UDT", "x");
  DosFile f;
  DosBind(files, host, f, "E.UDT");
  DosErase(files, f);
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  EXPECT_FALSE(fs::exists(Path("E.UDT")));
  // Erasing keeps the binding, so this second call looks for the same name and finds it gone.
  DosErase(files, f);
  EXPECT_EQ(TakeIoResult(files), kIoFileNotFound);
  files.faults.erase_errno = EACCES;
  Put("E.UDT", "x");
  DosErase(files, f);
  EXPECT_EQ(TakeIoResult(files), kIoAccessDenied);
  EXPECT_TRUE(fs::exists(Path("E.UDT")));
}

TEST_F(FilesTest, MakeDirectoryMakesOneLevelAndNeverReplaces) {
  DosMakeDirectory(files, host, "HIST");
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  EXPECT_TRUE(fs::is_directory(Path("HIST")));
  DosMakeDirectory(files, host, "HIST");
  EXPECT_EQ(TakeIoResult(files), kIoAccessDenied);
  Put("FILE", "x");
  DosMakeDirectory(files, host, "FILE");
  EXPECT_EQ(TakeIoResult(files), kIoAccessDenied);
  // A missing parent must give code 3, although a plain ENOENT maps to code 2.
  DosMakeDirectory(files, host, "NO\\SUCH\\PARENT");
  EXPECT_EQ(TakeIoResult(files), kIoPathNotFound);
  DosMakeDirectory(files, host, "FILE\\SUB");
  EXPECT_EQ(TakeIoResult(files), kIoPathNotFound);
  // New directories share the fault field of opens for writing.
  files.faults.open_write_errno = EACCES;
  DosMakeDirectory(files, host, "DENIED");
  EXPECT_EQ(TakeIoResult(files), kIoAccessDenied);
  EXPECT_FALSE(fs::exists(Path("DENIED")));
}

TEST_F(FilesTest, TheListingHoldsOrdinaryFilesOnlySortedByName) {
  Put("B.UDT", "12345");
  Put("A.UDT", "1");
  Put("notes.txt", "");
  fs::create_directory(Path("C.UDT"));
  // A link to a file is listed under its own name, while a link to a directory is left out like
  // the directory itself: four of the six entries made here remain.
  fs::create_symlink(Path("A.UDT"), Path("LINK.UDT"));
  fs::create_symlink(Path("C.UDT"), Path("DIRLINK"));
  std::vector<DirEntry> found;
  DosListFiles(files, host, "", found);
  EXPECT_EQ(TakeIoResult(files), kIoOk);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].name, "A.UDT");
  EXPECT_EQ(found[1].name, "B.UDT");
  EXPECT_EQ(found[1].size, 5u);
  EXPECT_EQ(found[2].name, "LINK.UDT");
  EXPECT_EQ(found[3].name, "notes.txt");

  // found still holds the four entries of the first listing; a listing that fails must empty it.
  DosListFiles(files, host, "NOWHERE", found);
  EXPECT_EQ(TakeIoResult(files), kIoPathNotFound);
  EXPECT_TRUE(found.empty());
}

}  // namespace
