#include "shell/io_check.h"

#include "platform/files.h"
#include "shell/messages.h"

namespace {

struct IoMessage {
  int16_t code;
  std::string_view text;
};

constexpr IoMessage kIoMessages[] = {
    {kIoFileNotFound, "File not found"},
    {kIoPathNotFound, "Path not found"},
    {kIoTooManyOpenFiles, "Too many open files"},
    {kIoAccessDenied, "File access denied"},
    {kIoInvalidHandle, "Invalid file handle"},
    {kIoInvalidAccessCode, "Invalid access code"},
    {kIoInvalidDrive, "Invalid drive number"},
    {kIoCannotRemoveCurrentDir, "Cannot remove current directory"},
    {kIoNotSameDevice, "Cannot rename across drives"},
    {kIoDiskRead, "Disk read error"},
    {kIoDiskWrite, "Disk write error"},
    {kIoFileNotAssigned, "File not assigned"},
    {kIoFileNotOpen, "File not open"},
    {kIoNotOpenForInput, "File not open for input"},
    {kIoNotOpenForOutput, "File not open for output"},
    {kIoInvalidNumeric, "Invalid numeric format"},
};

constexpr std::string_view kUnknownIoError = "Unknown I/O error";

}  // namespace

std::string_view IoResultMessage(int16_t code) {
  if (code == kIoOk) return {};
  for (const IoMessage& m : kIoMessages) {
    if (m.code == code) return m.text;
  }
  return kUnknownIoError;
}

bool FileExists(Shell& sh, std::string_view path) {
  return DosFileExists(sh.platform->files, sh.platform->host, path);
}

bool ShowIoResult(Shell& sh, int16_t code, bool clear_first) {
  if (code == kIoOk) return false;
  if (clear_first) ClearScreen(ScreenOf(sh));
  ShowAlert(sh, IoResultMessage(code));
  return true;
}

bool CheckIo(Shell& sh, bool clear_first) {
  return ShowIoResult(sh, TakeIoResult(sh.platform->files), clear_first);
}
