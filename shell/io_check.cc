/*
 * CheckIo takes the pending result out of the file layer, so a failure is reported once, and
 * passes it to ShowIoResult, which also serves callers that already hold a code.
 */
#include "shell/io_check.h"

#include "platform/dos_directory.h"
#include "platform/files.h"
#include "shell/messages.h"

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
