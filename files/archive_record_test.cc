/*
 * Checks the archive record twice over: as bytes in memory and as a file. The byte tests use
 * literal offsets such as 4224 and 4225 rather than the header's constants, so a moved field fails
 * here even if the constants move with it. The file test stores and loads through a test platform
 * whose drive C: is a temporary folder, and compares whole encodings.
 */
#include "files/archive_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/test_platform.h"

namespace {

namespace fs = std::filesystem;

// The image bytes run 0 to 250 and start over. As 251 does not divide 256, a block shifted by 256
// bytes shows up: offset 256 holds 5, not 0.
ArchiveRecord SampleRecord() {
  ArchiveRecord rec;
  for (size_t i = 0; i < kImageSize; ++i) rec.image.bytes[i] = static_cast<uint8_t>(i % 251);
  SetSystemDescription(rec, "SHOP TEST");
  return rec;
}

// Comparing encodings also covers the field's bytes past the length, which comparing descriptions
// would miss.
std::string Encoded(const ArchiveRecord& rec) {
  ArchiveBytes b{};
  EncodeArchiveRecord(rec, b);
  return std::string(b.begin(), b.end());
}

TEST(ArchiveRecordBytes, ImageThenLengthThenSeventyNineCharacters) {
  ArchiveRecord rec = SampleRecord();
  ArchiveBytes b{};
  // A filler that is neither zero nor text shows any byte the encoder leaves unwritten; the tail
  // must come out as the 0 of a new field.
  b.fill(0xEE);
  EncodeArchiveRecord(rec, b);
  for (size_t i = 0; i < kImageSize; ++i) ASSERT_EQ(b[i], i % 251) << i;
  EXPECT_EQ(b[4224], 9);
  EXPECT_EQ(std::string(b.begin() + 4225, b.begin() + 4234), "SHOP TEST");
  for (size_t i = 4234; i < kArchiveRecordSize; ++i) EXPECT_EQ(b[i], 0) << i;

  ArchiveRecord back;
  DecodeArchiveRecord(b, back);
  EXPECT_EQ(back.image.bytes, rec.image.bytes);
  EXPECT_EQ(back.description, "SHOP TEST");
}

TEST(ArchiveRecordBytes, BytesPastTheLengthAreWrittenAsTheFieldHoldsThem) {
  ArchiveBytes b{};
  b[4224] = 10;
  for (size_t i = 0; i < 79; ++i) b[4225 + i] = static_cast<uint8_t>('a' + i % 26);
  ArchiveRecord rec;
  DecodeArchiveRecord(b, rec);
  EXPECT_EQ(rec.description, "abcdefghij");
  SetSystemDescription(rec, "XY");
  ArchiveBytes out{};
  EncodeArchiveRecord(rec, out);
  EXPECT_EQ(out[4224], 2);
  // The new text covers only the field's first two bytes, so "cd" of the earlier text still
  // follows it.
  EXPECT_EQ(std::string(out.begin() + 4225, out.begin() + 4229), "XYcd");
  EXPECT_EQ(out[4303], b[4303]);
}

TEST(ArchiveRecordBytes, ALengthByteAbove79ReadsAt79) {
  // 79 is the last length taken as it stands and 80 the first one cut; 128 and 255 would turn
  // negative if read as signed.
  for (int length : {79, 80, 128, 255}) {
    ArchiveBytes b{};
    b[4224] = static_cast<uint8_t>(length);
    for (size_t i = 0; i < 79; ++i) b[4225 + i] = static_cast<uint8_t>(i);  // 0 to 31 too
    ArchiveRecord rec;
    DecodeArchiveRecord(b, rec);
    ASSERT_EQ(rec.description.size(), 79u) << length;
    EXPECT_EQ(static_cast<uint8_t>(rec.description[78]), 78) << length;
    ArchiveBytes out{};
    EncodeArchiveRecord(rec, out);
    EXPECT_EQ(out[4224], 79) << length;
  }
}

TEST(ArchiveRecordBytes, ControlAndHighBytesOfADescriptionPassUnchanged) {
  std::string text = {'\0', '\x1b', '[', '2', 'J', '\x7f', '\x80', '\xff'};
  ArchiveRecord rec;
  SetSystemDescription(rec, text);
  ArchiveBytes b{};
  EncodeArchiveRecord(rec, b);
  ArchiveRecord back;
  DecodeArchiveRecord(b, back);
  EXPECT_EQ(back.description, text);
}

TEST(ArchiveRecordBytes, TheTemporaryFileSitsBesideTheTarget) {
  EXPECT_EQ(TemporaryPathOf("C:\\DATA\\DEMO1.UDT"), "C:\\DATA\\DEMO1.$$$");
  EXPECT_EQ(TemporaryPathOf("C:\\A.B\\NAME"), "C:\\A.B\\NAME.$$$");
  EXPECT_EQ(TemporaryPathOf("/tmp/x/Q.UDT"), "/tmp/x/Q.$$$");
  // A target that already ends in $$$ needs another name, or the temporary file would be the
  // target itself.
  EXPECT_EQ(TemporaryPathOf("C:\\Q.$$$"), "C:\\Q.$$1");
}

// The core's own calls: the outcome is a code, the screen stays as it was.
TEST(ArchiveRecordFiles, StoreAndLoadGiveTheirCodesAndDrawNothing) {
  TestPlatform tp;
  TempFolder folder("rpt-archive");
  const std::string dir = folder.path;
  tp.p.files.current_directory = dir;
  tp.p.host.drives[2] = dir;
  const uint64_t drawn = tp.p.screen.generation;

  ArchiveRecord rec = SampleRecord();
  EXPECT_EQ(StoreArchiveRecord(tp.p, rec, "C:\\DEMO1.UDT"), kIoOk);
  ArchiveRecord back;
  EXPECT_EQ(LoadArchiveRecord(tp.p, back, "C:\\DEMO1.UDT"), kIoOk);
  EXPECT_EQ(Encoded(back), Encoded(rec));

  EXPECT_EQ(LoadArchiveRecord(tp.p, back, "C:\\NONE.UDT"), kIoFileNotFound);
  // Room for 10 of the 4304 bytes makes the store fail partway; the load after it proves that the
  // earlier file is still whole.
  tp.p.files.faults.space_left = 10;
  EXPECT_EQ(StoreArchiveRecord(tp.p, rec, "C:\\DEMO1.UDT"), kIoDiskWrite);
  tp.p.files.faults = {};
  EXPECT_EQ(LoadArchiveRecord(tp.p, back, "C:\\DEMO1.UDT"), kIoOk);
  EXPECT_EQ(Encoded(back), Encoded(rec));
  EXPECT_EQ(tp.p.files.result, kIoOk);
  EXPECT_EQ(tp.p.screen.generation, drawn);
}

}  // namespace
