// "INSTALL.DTA": the serial port of the interface box and the two
// directories, as rptinst writes them and both programs read them once at
// start-up. The record layout is fixed byte for byte.
#ifndef FILES_INSTALL_FILE_H_
#define FILES_INSTALL_FILE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host.h"

// The file's one record: the port word (little-endian), then two directory
// fields of a length byte and 255 characters each.
constexpr size_t kInstallRecordSize = 514;
constexpr size_t kInstallPortOffset = 0;
constexpr size_t kInstallDataDirectoryOffset = 2;
constexpr size_t kInstallProgramDirectoryOffset = 258;
constexpr size_t kInstallFieldSize = 256;
constexpr size_t kInstallMaxText = kInstallFieldSize - 1;
static_assert(kInstallDataDirectoryOffset + kInstallFieldSize == kInstallProgramDirectoryOffset);
static_assert(kInstallProgramDirectoryOffset + kInstallFieldSize == kInstallRecordSize);

constexpr std::string_view kInstallFileName = "INSTALL.DTA";
constexpr uint16_t kDefaultPortWord = 257;  // COM1
constexpr std::string_view kDefaultDataDirectory = "C:";
// Bit 15 of the port word selects COM2; bits 0 to 14 carry nothing.
constexpr uint16_t kPortWordCom2 = 0x8000;

using InstallBytes = std::array<uint8_t, kInstallRecordSize>;

struct InstallRecord {
  uint16_t port_word = 0;
  std::string data_directory;     // at most 255 characters
  std::string program_directory;  // at most 255 characters
};

// The record from its bytes. Characters beyond a length byte are not read.
InstallRecord DecodeInstallRecord(const InstallBytes& bytes);
// The bytes of a record; false, with bytes untouched, when a directory is
// longer than 255 characters. Bytes beyond a text are zero.
bool EncodeInstallRecord(const InstallRecord& rec, InstallBytes& bytes);

// How reading "INSTALL.DTA" went.
enum class InstallFileState : uint8_t {
  kRead,
  kMissing,     // no such file, or one that cannot be opened for writing
  kUnreadable,  // io holds the IoResultCode of the step that failed
};
struct InstallFileOutcome {
  InstallFileState state = InstallFileState::kRead;
  int16_t io = 0;
};

// Fills rec from "INSTALL.DTA" in the current directory. A missing file
// gives the defaults: COM1, "C:" and default_program_directory. A file that
// cannot be read leaves in rec what was read and zero for the rest.
InstallFileOutcome LoadInstallFile(Host& p, InstallRecord& rec,
                                   std::string_view default_program_directory);

#endif  // FILES_INSTALL_FILE_H_
