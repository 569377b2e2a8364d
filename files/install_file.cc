/*
 * Turns the 514-byte install record into its fields and back, and loads it from disk by binding,
 * opening, reading and closing in that order. Each step's code is taken straight after the call,
 * and the next step runs only while the code is kIoOk, so the first failure is the one returned.
 */
#include "files/install_file.h"

#include "platform/dos_directory.h"
#include "platform/files.h"

namespace {

std::string DecodeText(const InstallBytes& bytes, size_t offset) {
  // A length byte is at most 255, and the field holds 255 characters: it can
  // never reach past its field.
  size_t len = bytes[offset];
  std::string text;
  text.reserve(len);
  for (size_t i = 0; i < len; ++i) text += static_cast<char>(bytes[offset + 1 + i]);
  return text;
}

// The text must be at most 255 characters, which EncodeInstallRecord checks first. A length of 256
// would be stored as 0 and the text would run past its field.
void EncodeText(std::string_view text, InstallBytes& bytes, size_t offset) {
  bytes[offset] = static_cast<uint8_t>(text.size());
  for (size_t i = 0; i < text.size(); ++i) bytes[offset + 1 + i] = static_cast<uint8_t>(text[i]);
}

}  // namespace

InstallRecord DecodeInstallRecord(const InstallBytes& bytes) {
  InstallRecord rec;
  // Low byte first: 0x23 then 0x81 gives 0x8123.
  rec.port_word = static_cast<uint16_t>(bytes[kInstallPortOffset] | (bytes[kInstallPortOffset + 1] << 8));
  rec.data_directory = DecodeText(bytes, kInstallDataDirectoryOffset);
  rec.program_directory = DecodeText(bytes, kInstallProgramDirectoryOffset);
  return rec;
}

bool EncodeInstallRecord(const InstallRecord& rec, InstallBytes& bytes) {
  if (rec.data_directory.size() > kInstallMaxText || rec.program_directory.size() > kInstallMaxText) {
    return false;
  }
  bytes.fill(0);
  bytes[kInstallPortOffset] = static_cast<uint8_t>(rec.port_word & 0xFF);
  bytes[kInstallPortOffset + 1] = static_cast<uint8_t>(rec.port_word >> 8);
  EncodeText(rec.data_directory, bytes, kInstallDataDirectoryOffset);
  EncodeText(rec.program_directory, bytes, kInstallProgramDirectoryOffset);
  return true;
}

InstallFileOutcome LoadInstallFile(Host& p, InstallRecord& rec,
                                   std::string_view default_program_directory) {
  if (!DosFileExists(p.files, p.host, kInstallFileName)) {
    rec.port_word = kDefaultPortWord;
    rec.data_directory = std::string(kDefaultDataDirectory);
    rec.program_directory = std::string(default_program_directory);
    return {InstallFileState::kMissing, kIoOk};
  }

  FileSystem& fs = p.files;
  // Zeroed because a short or failed read still gets decoded below; a zero length byte gives an
  // empty directory.
  InstallBytes bytes{};
  DosFile f;
  int16_t code = kIoOk;
  DosBind(fs, p.host, f, kInstallFileName);
  code = TakeIoResult(fs);
  if (code == kIoOk) {
    DosOpenExisting(fs, f, kInstallRecordSize);
    code = TakeIoResult(fs);
  }
  if (code == kIoOk) {
    DosReadRecord(fs, f, bytes);
    code = TakeIoResult(fs);
    if (code != kIoOk) {
      // The sequence ends here, but the handle is still given back.
      DosClose(fs, f);
      // Takes and drops the close's own result, so that it neither replaces the read error in code
      // nor stays pending for the caller.
      TakeIoResult(fs);
    }
  }
  if (code == kIoOk) {
    DosClose(fs, f);
    code = TakeIoResult(fs);
  }
  // What was read stands; what was not stays zero.
  rec = DecodeInstallRecord(bytes);
  if (code != kIoOk) return {InstallFileState::kUnreadable, code};
  return {};
}
