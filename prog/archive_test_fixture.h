// Test fixture of rptprog's archive file tests: the shell's archive folder
// (shell/archive_folder_test_fixture.h) on rptprog's tables, and archive
// files to lay out in it.
#ifndef PROG_ARCHIVE_TEST_FIXTURE_H_
#define PROG_ARCHIVE_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "files/archive_record.h"
#include "prog/programmer_tables.h"
#include "shell/archive_folder_test_fixture.h"
#include "shell/messages.h"

struct ArchiveFilesTest : ArchiveFolderTest {
  ArchiveFilesTest() : ArchiveFolderTest(kProgrammerTables) {}

  // The bytes of an archive file whose image bytes count up and whose
  // description is the given text.
  static std::string ArchiveFileBytes(std::string_view description, uint8_t seed = 0) {
    ArchiveRecord rec;
    for (size_t i = 0; i < kImageSize; ++i) rec.image.bytes[i] = static_cast<uint8_t>(i * 7 + seed);
    SetSystemDescription(rec, description);
    ArchiveBytes b{};
    EncodeArchiveRecord(rec, b);
    return std::string(b.begin(), b.end());
  }
};

#endif  // PROG_ARCHIVE_TEST_FIXTURE_H_
