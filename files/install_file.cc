#include "files/install_file.h"

#include "platform/files.h"
#include "shell/io_check.h"
#include "shell/messages.h"

namespace {

constexpr std::string_view kUnreadableAlert =
    "Unable to read installation file. Please reinstall program.";

std::string DecodeText(const InstallBytes& bytes, size_t offset) {
  // A length byte is at most 255, and the field holds 255 characters: it can
  // never reach past its field.
  size_t len = bytes[offset];
  std::string text;
  text.reserve(len);
  for (size_t i = 0; i < len; ++i) text += static_cast<char>(bytes[offset + 1 + i]);
  return text;
}

void EncodeText(std::string_view text, InstallBytes& bytes, size_t offset) {
  bytes[offset] = static_cast<uint8_t>(text.size());
  for (size_t i = 0; i < text.size(); ++i) bytes[offset + 1 + i] = static_cast<uint8_t>(text[i]);
}

}  // namespace

InstallRecord DecodeInstallRecord(const InstallBytes& bytes) {
  InstallRecord rec;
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

void ReadInstallFile(Shell& sh, InstallRecord& rec) {
  if (!FileExists(sh, kInstallFileName)) {
    ShowAlert(sh, sh.tables->install_missing_alert);
    rec.port_word = kDefaultPortWord;
    rec.data_directory = std::string(kDefaultDataDirectory);
    rec.program_directory = std::string(sh.tables->install_default_program_directory);
    return;
  }

  Platform& p = *sh.platform;
  InstallBytes bytes{};
  DosFile f;
  bool failed = false;
  DosBind(p.files, p.host, f, kInstallFileName);
  failed = CheckIo(sh, true);
  if (!failed) {
    DosOpenExisting(p.files, f, kInstallRecordSize);
    failed = CheckIo(sh, true);
  }
  if (!failed) {
    DosReadRecord(p.files, f, bytes);
    failed = CheckIo(sh, true);
    if (failed) {
      // The sequence ends here, but the handle is still given back.
      DosClose(p.files, f);
      TakeIoResult(p.files);
    }
  }
  if (!failed) {
    DosClose(p.files, f);
    failed = CheckIo(sh, true);
  }
  // What was read stands; what was not stays zero.
  rec = DecodeInstallRecord(bytes);
  if (failed) ShowAlert(sh, kUnreadableAlert);
}
