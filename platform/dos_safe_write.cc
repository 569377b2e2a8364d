/*
 * Saves a whole file by its DOS name and turns the outcome into a DOS code. DosWriteFileSafely
 * binds two file variables just to map the names to host paths, has DosSafeWrite build the request
 * with the layer's faults, adds the overwrite rule and runs it. On failure, the step that failed
 * and its errno together choose the code kept in fs.
 */
#include "platform/dos_safe_write.h"

#include <cerrno>

namespace {

// "DIR/NAME.$$$" as "DIR/NAME.XXXXXX.$$$": the extension stays last.
std::string UniqueTemplateOf(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot counts only after the last slash: "a.b/NAME" has its dot in the directory, so the result
  // is "a.b/NAME.XXXXXX".
  size_t at = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : path.size();
  return path.substr(0, at) + ".XXXXXX" + path.substr(at);
}

}  // namespace

SafeWrite DosSafeWrite(FileSystem& fs, const std::string& target, const std::string& temp) {
  SafeWrite w;
  w.target = target;
  w.temp = UniqueTemplateOf(temp);
  w.unique_temp = true;
  w.faults.before_rename = fs.faults.before_replace;
  w.faults.create_errno = fs.faults.open_write_errno;
  // Points into fs, so fs must outlive the returned write.
  w.faults.space_left = &fs.faults.space_left;
  w.faults.sync_errno = fs.faults.sync_errno;
  w.faults.close_errno = fs.faults.close_errno;
  w.faults.rename_errno = fs.faults.rename_errno;
  return w;
}

void DosWriteFileSafely(FileSystem& fs, const HostConfig& host, std::string_view name,
                        std::string_view temp_name, std::span<const uint8_t> bytes,
                        Overwrite rule, const FileIdentity* agreed) {
  // Clears an earlier save's reason; fs.result, by contrast, waits until it is taken.
  fs.refusal.clear();
  DosFile target;
  DosFile temp;
  DosBind(fs, host, target, name);
  DosBind(fs, host, temp, temp_name);
  if (!HostNameUsable(target.host_path) || !HostNameUsable(temp.host_path)) {
    KeepIoFailure(fs, kIoPathNotFound);
    return;
  }
  // A name of its own for each save: a file of the temporary's name may be
  // another program's save under way, and is never touched.
  SafeWrite w = DosSafeWrite(fs, target.host_path, temp.host_path);
  // Declared at this level because w holds its address until the write has run.
  const FileIdentity none;
  w.no_replace = rule == Overwrite::kNone;
  if (rule == Overwrite::kAgreed) w.replace_only = agreed != nullptr ? agreed : &none;
  const Status written = WriteFileSafely(w, bytes);
  if (written.ok()) return;
  AbandonSafeWrite(w);
  // Code 80 is for a refusal by the rule. Under kAny the errno decides instead, and EEXIST would
  // give code 5.
  if (w.failed == SafeWriteStep::kRename && written.code() == StatusCode::kExists &&
      rule != Overwrite::kAny) {
    KeepIoFailure(fs, kIoFileExists);
  } else if (w.failed == SafeWriteStep::kCreate && written.sys_errno() == ENOENT) {
    // A file being created cannot be missing: its directory is.
    KeepIoFailure(fs, kIoPathNotFound);
  } else {
    if (w.failed == SafeWriteStep::kOwner) fs.refusal = written.reason();
    KeepIoFailure(fs, IoCodeForErrno(written.sys_errno()));
  }
}

FileIdentity DosFileIdentity(FileSystem& fs, const HostConfig& host, std::string_view name) {
  const std::string path = HostPathOf(host, name, fs.current_directory);
  // An unusable name yields an empty identity and records no failure in fs.
  return HostNameUsable(path) ? FileIdentityOf(path) : FileIdentity{};
}
