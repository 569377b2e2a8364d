/*
 * Fills in a failed history result and resolves the configured history folder against the current
 * directory.
 */
#include "files/history_result.h"

#include <utility>

HistoryResult HistoryFailure(HistoryStep step, int16_t code, std::string path) {
  HistoryResult r;
  r.status = HistoryStatus::kFailed;
  r.failed_step = step;
  r.io_code = code;
  r.path = std::move(path);
  return r;
}

std::string HistoryFolderOf(const HostConfig& host, const FileSystem& fs) {
  const std::string& dir = host.history_dir;
  if (dir.empty()) return "";
  if (dir.front() == '/' || fs.current_directory.empty()) return dir;
  std::string out = fs.current_directory;
  // Avoids a doubled slash: "/a" and "/a/" both give "/a/history".
  if (out.back() != '/') out += '/';
  return out + dir;
}
