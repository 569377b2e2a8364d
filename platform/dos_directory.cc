#include "platform/dos_directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/safe_file.h"

namespace {

bool RenameTarget(FileSystem& fs, const HostConfig& host, DosFile& f, std::string_view new_name,
                  std::string& target) {
  if (!f.bound) {
    KeepIoFailure(fs, kIoFileNotAssigned);
    return false;
  }
  if (f.mode != DosFileMode::kClosed) {
    KeepIoFailure(fs, kIoAccessDenied);  // DOS refuses to rename an open file
    return false;
  }
  target = HostPathOf(host, new_name, fs.current_directory);
  if (!HostNameUsable(f.host_path) || !HostNameUsable(target)) {
    KeepIoFailure(fs, kIoPathNotFound);
    return false;
  }
  if (fs.faults.rename_errno != 0) {
    KeepIoFailure(fs, IoCodeForErrno(fs.faults.rename_errno));
    return false;
  }
  return true;
}

}  // namespace

void DosRename(FileSystem& fs, const HostConfig& host, DosFile& f, std::string_view new_name) {
  std::string target;
  if (!RenameTarget(fs, host, f, new_name, target)) return;
  // Renames without ever replacing: the host's no-replace rename where the file
  // system has it, else a hard link and an unlink, which fail on an existing
  // target just the same.
  int err = RenameNoReplace(f.host_path, target);
  if (err != 0) {
    KeepIoFailure(fs, IoCodeForErrno(err));
    return;
  }
  f.name = std::string(new_name);
  f.host_path = target;
}

void DosErase(FileSystem& fs, DosFile& f) {
  if (!f.bound) {
    KeepIoFailure(fs, kIoFileNotAssigned);
    return;
  }
  if (f.mode != DosFileMode::kClosed) {
    KeepIoFailure(fs, kIoAccessDenied);  // DOS refuses to erase an open file
    return;
  }
  if (!HostNameUsable(f.host_path)) {
    KeepIoFailure(fs, kIoPathNotFound);
    return;
  }
  if (fs.faults.erase_errno != 0) {
    KeepIoFailure(fs, IoCodeForErrno(fs.faults.erase_errno));
    return;
  }
  if (::unlink(f.host_path.c_str()) != 0) {
    KeepIoFailure(fs, IoCodeForErrno(errno == EISDIR ? EACCES : errno));
  }
}

void DosMakeDirectory(FileSystem& fs, const HostConfig& host, std::string_view name) {
  std::string path = HostPathOf(host, name, fs.current_directory);
  if (path.empty() || !HostNameUsable(path)) {
    KeepIoFailure(fs, kIoPathNotFound);
    return;
  }
  if (fs.faults.open_write_errno != 0) {
    KeepIoFailure(fs, IoCodeForErrno(fs.faults.open_write_errno));
    return;
  }
  // A missing parent is a path DOS cannot find, not a missing file.
  if (::mkdir(path.c_str(), 0777) != 0) {
    KeepIoFailure(fs, IoCodeForErrno(errno == ENOENT ? ENOTDIR : errno));
  }
}

void DosListFiles(FileSystem& fs, const HostConfig& host, std::string_view dir,
                  std::vector<DirEntry>& out) {
  out.clear();
  std::string path = HostPathOf(host, dir, fs.current_directory);
  if (path.empty()) path = fs.current_directory.empty() ? "." : fs.current_directory;
  if (!HostNameUsable(path)) {
    KeepIoFailure(fs, kIoPathNotFound);
    return;
  }
  DIR* d = ::opendir(path.c_str());
  if (d == nullptr) {
    // A directory that is not there is a path DOS cannot find.
    KeepIoFailure(fs, errno == ENOENT ? int16_t{kIoPathNotFound} : IoCodeForErrno(errno));
    return;
  }
  int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(dfd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    out.push_back({name, static_cast<uint64_t>(st.st_size)});
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
}

bool DosFileExists(FileSystem& fs, const HostConfig& host, std::string_view name) {
  DosFile f;
  DosBind(fs, host, f, name.substr(0, kMaxDosName));
  DosOpenExisting(fs, f, 1);
  if (TakeIoResult(fs) != kIoOk) return false;
  DosClose(fs, f);
  TakeIoResult(fs);
  return true;
}
