#include "installer/installer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "files/install_file.h"
#include "installer/installer_contents.h"
#include "installer/installer_texts.h"
#include "platform/bounded_read.h"
#include "platform/files.h"
#include "platform/host_config.h"
#include "platform/safe_file.h"
#include "serial/serial_port.h"

namespace {

// Longest data directory that leaves room for "\NAME.UDT" in the programs'
// 79-character archive paths.
constexpr size_t kRoomyDataDirectory = 79 - 13;

enum class OutputState { kNew, kUnchanged, kDiffers };

// One file that the run writes: its name in FOLDER and its whole content.
struct Output {
  std::string name;
  std::string content;
  OutputState state = OutputState::kNew;
};

// A help file larger than the programs would ever read is no help file.
constexpr size_t kMaxHelpFileBytes = kMaxTextFile;

std::string Reason(int err) { return std::strerror(err); }

// Writes content to path through the safe file write, with the temporary
// beside it; with backup, the file that stood there is kept as path.BAK. False
// after a message.
bool ReplaceFile(const std::string& path, const std::string& content, bool backup) {
  SafeWrite w;
  w.target = path;
  w.temp = path + ".tmp-XXXXXX";
  w.unique_temp = true;
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size());
  if (const Status prepared = PrepareSafeWrite(w, bytes); !prepared.ok()) {
    if (w.failed == SafeWriteStep::kCreate) {
      Error("cannot create a file beside " + path + ": " + prepared.reason());
    } else {
      Error("cannot write " + path + ": " + prepared.reason());
    }
    return false;
  }
  if (backup) {
    std::string bak = path + ".BAK";
    if ((::unlink(bak.c_str()) != 0 && errno != ENOENT) || ::link(path.c_str(), bak.c_str()) != 0) {
      int err = errno;
      AbandonSafeWrite(w);
      Error("cannot keep the old " + path + " as " + bak + ": " + Reason(err));
      return false;
    }
  }
  if (const Status committed = CommitSafeWrite(w); !committed.ok()) {
    Error("cannot put " + path + " in place: " + committed.reason());
    return false;
  }
  return true;
}

// Makes the data directory of a drive inside that drive's folder when it is
// missing, and says so; one without a drive, or on a drive whose folder is
// not there, is only warned about.
void MakeDataDirectory(const InstallerOptions& o, const std::string& data_directory) {
  HostConfig host;
  LoadHostConfig(host, o.folder + "/HOST.INI");
  std::string path = HostPathOf(host, data_directory, o.folder);
  if (path.empty()) path = o.folder;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      Warn("data directory " + data_directory + " (" + path + ") is not a directory");
    }
    return;
  }
  int drive = DriveOfPath(data_directory);
  std::string drive_dir = drive >= 0 ? HostPathOf(host, data_directory.substr(0, 2), o.folder) : "";
  if (drive < 0 || ::stat(drive_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Warn("data directory " + data_directory + " (" + path + ") does not exist");
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) {
    Warn("cannot make data directory " + data_directory + " (" + path + "): " + ec.message());
    return;
  }
  Say(stdout, "data directory " + data_directory + " made as " + path);
}

// A device named for a COM port that is not there yet is written all the
// same, since an adapter may be plugged in later, but said.
void WarnOfMissingDevices(const InstallerOptions& o) {
  const std::pair<const char*, const std::string*> ports[] = {{"--com1", &o.com1},
                                                              {"--com2", &o.com2}};
  for (size_t i = 0; i < std::size(ports); ++i) {
    std::string model;
    const std::string& device = *ports[i].second;
    if (!Named(o, ports[i].first) || IsVirtualLine(device, model)) continue;
    struct stat st {};
    if (::stat(device.c_str(), &st) == 0 || errno != ENOENT) continue;
    Warn("COM" + std::to_string(i + 1) + " = " + device +
         " does not exist yet; written all the same (plug the adapter in before the "
         "programs start)");
  }
}

}  // namespace

int RunInstaller(const InstallerOptions& o, HostKeyReader other_keys) {
  struct stat st {};
  if (::stat(o.folder.c_str(), &st) != 0) {
    Error("FOLDER " + o.folder + ": " + Reason(errno) + " (create it first)");
    return kExitError;
  }
  if (!S_ISDIR(st.st_mode)) {
    Error("FOLDER " + o.folder + " is not a directory");
    return kExitError;
  }
  std::string help;
  BoundedRead help_read = ReadBoundedFile(o.help_file, kMaxHelpFileBytes, help);
  if (help_read.status != BoundedReadStatus::kOk) {
    Error("cannot read the help file " + o.help_file + ": " +
          BoundedReadReason(help_read, kMaxHelpFileBytes) + " (give it with --help-file)");
    return kExitError;
  }
  std::vector<Output> outputs = {
      {"INSTALL.DTA", InstallDta(o)},
      {"HOST.INI", HostIni(o)},
      {"ZN4HELP.DTA", help},
  };

  // Every check first, so that a refusal leaves the folder as it was. The
  // settings files of a folder laid out before keep what the options do not
  // name, whatever rptinst wrote them.
  std::string data_directory = o.data_directory;
  for (Output& out : outputs) {
    std::string path = o.folder + "/" + out.name;
    // A settings file is read whole, to be merged; the help file no further
    // than the new content: a longer old one differs.
    const size_t limit = out.name == "HOST.INI"      ? kMaxHostIniBytes
                         : out.name == "INSTALL.DTA" ? kInstallRecordSize + 1
                                                     : out.content.size();
    std::string old;
    BoundedRead r = ReadBoundedFile(path, limit, old);
    if (r.status == BoundedReadStatus::kNotRegular || r.status == BoundedReadStatus::kFailed) {
      Error("cannot read the existing " + path + ": " + BoundedReadReason(r, out.content.size()));
      return kExitError;
    }
    const bool exists = r.status != BoundedReadStatus::kMissing;
    if (exists && out.name == "HOST.INI") out.content = MergeHostIni(old, o);
    if (exists && out.name == "INSTALL.DTA") {
      std::optional<std::string> merged = MergeInstallDta(old, o);
      if (!merged && !o.force) {
        Error(path + " is not an installation file; nothing was changed (--force writes a "
              "new one and keeps it as INSTALL.DTA.BAK)");
        return kExitError;
      }
      if (merged) out.content = *merged;
    }
    if (out.name == "INSTALL.DTA") {
      InstallBytes bytes{};
      std::copy_n(out.content.begin(), std::min(out.content.size(), bytes.size()), bytes.begin());
      data_directory = DecodeInstallRecord(bytes).data_directory;
    }
    if (exists)
      out.state = r.status == BoundedReadStatus::kOk && old == out.content
                      ? OutputState::kUnchanged
                      : OutputState::kDiffers;
    if (out.state == OutputState::kDiffers && out.name == "ZN4HELP.DTA" && !o.force) {
      Error(path + " exists and differs from the help file to copy; nothing was changed "
            "(--force replaces it and keeps the old one as " + out.name + ".BAK)");
      return kExitError;
    }
  }
  for (const Output& out : outputs) {
    std::string path = o.folder + "/" + out.name;
    if (out.state == OutputState::kUnchanged) {
      Say(stdout, path + " unchanged");
      continue;
    }
    const bool replaced = out.state == OutputState::kDiffers;
    if (!ReplaceFile(path, out.content, replaced)) return kExitError;
    Say(stdout, replaced ? path + " replaced (the old one is " + path + ".BAK)" : path + " written");
  }

  MakeDataDirectory(o, data_directory);
  WarnOfMissingDevices(o);

  // What the programs will say about HOST.INI, said now.
  HostConfig check;
  LoadHostConfig(check, o.folder + "/HOST.INI", other_keys);
  for (const std::string& n : check.notices) Warn(n);
  if (data_directory.size() > kRoomyDataDirectory) {
    Warn("a data directory over " + std::to_string(kRoomyDataDirectory) +
         " characters leaves archive paths cut to 79 characters");
  }
  return kExitOk;
}
