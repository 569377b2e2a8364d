// What keeping a history record or its index line came to, and where the
// history folder is: what the history and its index share, so that neither
// needs the other to say how it went.
#ifndef FILES_HISTORY_RESULT_H_
#define FILES_HISTORY_RESULT_H_

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/host_config.h"

enum class HistoryStatus : uint8_t {
  kKept,    // the file was written, or the line appended
  kOff,     // HISTORY = off: nothing was asked for
  kFailed,  // nothing was kept; io_code says why
};

// The step at which keeping a history failed, for the notice.
enum class HistoryStep : uint8_t { kNone, kFolder, kWrite, kName };

struct HistoryResult {
  HistoryStatus status = HistoryStatus::kOff;
  // The host path of the file kept (or of the one that could not be).
  std::string path;
  HistoryStep failed_step = HistoryStep::kNone;
  int16_t io_code = kIoOk;  // the failing step's IoResultCode
  // A record kept whose index line could not be added: the index's path
  // and the IoResultCode (kIoOk when the line went in).
  std::string index_path;
  int16_t index_io_code = kIoOk;
};

// A history that could not be kept, at that step, with the IoResultCode
// and the file or folder it concerns.
HistoryResult HistoryFailure(HistoryStep step, int16_t code, std::string path);

// The history folder as a host path: HOST.INI's HISTORY, a relative one in
// the current directory (where INSTALL.DTA is). Empty when HISTORY = off.
std::string HistoryFolderOf(const HostConfig& host, const FileSystem& fs);

#endif  // FILES_HISTORY_RESULT_H_
