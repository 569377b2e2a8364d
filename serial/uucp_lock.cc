#include "serial/uucp_lock.h"

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "platform/exit_guard.h"
#include "serial/lock_holder.h"

namespace {

constexpr std::string_view kLockPrefix = "LCK..";
constexpr int kPidColumns = 10;
// A stale file removed and the name taken again by someone else each time:
// given up as held after this many rounds.
constexpr int kMaxAttempts = 4;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int CreateGuarded(SerialOs& os, const std::string& path, const std::string& text) {
  ExitGuardHold hold;
  int error = os.CreateLockFile(path, text);
  if (error == 0) ExitGuardAddTemporaryFile(path.c_str());
  return error;
}

Status Held(std::string whom) { return Status::Error(StatusCode::kBusy, std::move(whom)); }

}  // namespace

std::string UucpLockName(std::string_view node) {
  std::string name(kLockPrefix);
  for (char c : node) name += c == '/' ? '_' : c;
  return name;
}

std::string UucpLockText(int pid) {
  char text[32];
  std::snprintf(text, sizeof text, "%*d\n", kPidColumns, pid);
  return text;
}

int UucpLockPid(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  size_t end = text.size();
  while (end > start && IsBlank(text[end - 1])) --end;
  if (start == end) return 0;
  int pid = 0;
  auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + end, pid);
  if (ec != std::errc() || ptr != text.data() + end || pid <= 0) return 0;
  return pid;
}

Status TakeUucpLock(SerialOs& os, const std::string& node, UucpLock& lock) {
  lock.path.clear();
  const std::string dir = os.LockDirectory();
  if (dir.empty() || node.empty()) return Status::Ok();
  const std::string path = dir + "/" + UucpLockName(node);
  const int me = os.ProcessId();
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    int error = CreateGuarded(os, path, UucpLockText(me));
    if (error == 0) {
      lock.path = path;
      return Status::Ok();
    }
    if (error != EEXIST) return Status::Ok();  // nowhere to keep one: no one else can either
    std::string text;
    error = os.ReadLockFile(path, text);
    if (error == ENOENT) continue;  // let go meanwhile
    const int pid = error == 0 ? UucpLockPid(text) : 0;
    if (pid == me) return Status::Ok();  // another port of this program has it
    if (pid <= 0) {
      return Held("locked by " + path);
    }
    if (os.ProcessAlive(pid)) {
      return Held(InUseText(pid, os.ProcessName(pid)));
    }
    // Its holder has gone without removing it.
    error = os.RemoveLockFile(path);
    if (error != 0 && error != ENOENT) return Status::Ok();  // a dead holder's, which we may not remove
  }
  return Held("locked by " + path);
}

void ReleaseUucpLock(SerialOs& os, UucpLock& lock) {
  if (lock.path.empty()) return;
  std::string text;
  ExitGuardHold hold;
  if (os.ReadLockFile(lock.path, text) == 0 && UucpLockPid(text) == os.ProcessId()) {
    os.RemoveLockFile(lock.path);
  }
  ExitGuardRemoveTemporaryFile(lock.path.c_str());
  lock.path.clear();
}
