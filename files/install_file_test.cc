/*
 * Checks the install record's byte layout against fixed offsets, then the loader against a
 * missing, a short and a whole file in a temporary current directory. The layout tests start from
 * buffers with known contents, so bytes that should be cleared or left alone can be told apart.
 */
#include "files/install_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/test_platform.h"

namespace {

namespace fs = std::filesystem;

TEST(InstallRecordBytes, FieldsSitAtTheirOffsets) {
  InstallRecord r{0x8123, "C:\\DATA", "C:\\QVNL"};
  InstallBytes b{};
  // A non-zero fill, so the zeros found at 10 and 513 must come from the encoder.
  b.fill(0xEE);
  ASSERT_TRUE(EncodeInstallRecord(r, b));
  EXPECT_EQ(b[0], 0x23);
  EXPECT_EQ(b[1], 0x81);
  EXPECT_EQ(b[2], 7);
  // The length byte is at 2, so the seven characters fill 3 to 9.
  EXPECT_EQ(std::string(b.begin() + 3, b.begin() + 10), "C:\\DATA");
  EXPECT_EQ(b[10], 0);  // beyond the text: zero
  EXPECT_EQ(b[258], 7);
  EXPECT_EQ(std::string(b.begin() + 259, b.begin() + 266), "C:\\QVNL");
  EXPECT_EQ(b[513], 0);

  InstallRecord back = DecodeInstallRecord(b);
  EXPECT_EQ(back.port_word, 0x8123);
  EXPECT_EQ(back.data_directory, "C:\\DATA");
  EXPECT_EQ(back.program_directory, "C:\\QVNL");
}

TEST(InstallRecordBytes, TextsLongerThan255DoNotFit) {
  InstallBytes b{};
  b.fill(7);
  EXPECT_TRUE(EncodeInstallRecord({1, std::string(255, 'd'), std::string(255, 'p')}, b));
  EXPECT_EQ(DecodeInstallRecord(b).data_directory, std::string(255, 'd'));
  EXPECT_EQ(DecodeInstallRecord(b).program_directory, std::string(255, 'p'));
  b.fill(7);
  // One character too many in either directory refuses the whole record, even when the other one
  // fits.
  EXPECT_FALSE(EncodeInstallRecord({1, std::string(256, 'd'), ""}, b));
  EXPECT_FALSE(EncodeInstallRecord({1, "", std::string(256, 'p')}, b));
  EXPECT_EQ(b[0], 7);  // untouched
}

TEST(InstallRecordBytes, LengthBytesOf255StayInsideTheirField) {
  InstallBytes b{};
  b[2] = 255;
  b[3] = 'A';
  // Offset 257 is the last character of the first field and 258 is the next field's length byte,
  // so a read one too long would pick up 255 instead of stopping at Z.
  b[257] = 'Z';
  b[258] = 255;
  b[513] = 'Q';
  InstallRecord r = DecodeInstallRecord(b);
  ASSERT_EQ(r.data_directory.size(), 255u);
  EXPECT_EQ(r.data_directory.front(), 'A');
  EXPECT_EQ(r.data_directory.back(), 'Z');
  ASSERT_EQ(r.program_directory.size(), 255u);
  EXPECT_EQ(r.program_directory.back(), 'Q');
}

// The core's own read: the outcome says what went wrong, nothing is drawn.
TEST(LoadInstallFile, TellsWhatItFoundAndDrawsNothing) {
  TestPlatform tp;
  TempFolder folder("rpt-install");
  const std::string dir = folder.path;
  tp.p.files.current_directory = dir;
  // An unchanged generation at the end shows that none of the three loads touched the screen.
  const uint64_t drawn = tp.p.screen.generation;

  InstallRecord rec;
  InstallFileOutcome got = LoadInstallFile(tp.p, rec, "C:\\PROG");
  EXPECT_EQ(got.state, InstallFileState::kMissing);
  EXPECT_EQ(rec.port_word, kDefaultPortWord);
  EXPECT_EQ(rec.data_directory, "C:");
  EXPECT_EQ(rec.program_directory, "C:\\PROG");

  // Ten bytes of the 514 needed: the read fails, yet the two port bytes that did arrive still
  // decode to 0x0101.
  std::ofstream(dir + "/INSTALL.DTA", std::ios::binary) << std::string(10, '\x01');
  got = LoadInstallFile(tp.p, rec, "");
  EXPECT_EQ(got.state, InstallFileState::kUnreadable);
  EXPECT_EQ(got.io, kIoDiskRead);
  EXPECT_EQ(rec.port_word, 0x0101);

  InstallBytes b{};
  ASSERT_TRUE(EncodeInstallRecord({0x8101, "C:\\DATA", "C:\\P"}, b));
  std::ofstream(dir + "/INSTALL.DTA", std::ios::binary) << std::string(b.begin(), b.end());
  // The empty default is not used here, because the directories come from the file.
  got = LoadInstallFile(tp.p, rec, "");
  EXPECT_EQ(got.state, InstallFileState::kRead);
  EXPECT_EQ(rec.port_word, 0x8101);
  EXPECT_EQ(rec.data_directory, "C:\\DATA");
  EXPECT_EQ(tp.p.files.result, kIoOk);
  EXPECT_EQ(tp.p.screen.generation, drawn);
}

}  // namespace
