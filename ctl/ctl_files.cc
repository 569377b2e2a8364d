#include "ctl/ctl_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ctl/codeplug_text.h"
#include "platform/files.h"

namespace {

constexpr std::string_view kStandardStream = "-";

bool EndsWithNoCase(std::string_view s, std::string_view end) {
  if (s.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char c = s[s.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

bool ReadFd(int fd, std::string& out, std::string& why) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > kMaxInputFileSize) {
      why = "larger than " + std::to_string(kMaxInputFileSize / (1024 * 1024)) +
            " MB; not a codeplug file";
      return false;
    }
  }
}

std::string IoWhy(int16_t code) { return std::string(IoResultMessage(code)); }

std::string Shown(std::string_view name) {
  return name == kStandardStream ? "standard input" : std::string(name);
}

}  // namespace

CodeplugFileKind CodeplugFileKindOf(std::string_view name) {
  if (name == kStandardStream) return CodeplugFileKind::kStandardStream;
  if (EndsWithNoCase(name, ".udt")) return CodeplugFileKind::kArchive;
  if (EndsWithNoCase(name, ".toml")) return CodeplugFileKind::kText;
  return CodeplugFileKind::kUnknown;
}

bool ReadWholeFile(const HostConfig& host, std::string_view name, std::string& out,
                   std::string& why) {
  out.clear();
  if (name == kStandardStream) return ReadFd(STDIN_FILENO, out, why);
  std::string path = HostPathOf(host, name, "");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = ReadFd(fd, out, why);
  ::close(fd);
  return ok;
}

bool LoadCodeplug(const HostConfig& host, std::string_view name, ArchiveBytes& out,
                  std::vector<std::string>& messages) {
  const std::string shown = Shown(name);
  CodeplugFileKind kind = CodeplugFileKindOf(name);
  if (kind == CodeplugFileKind::kUnknown) {
    messages.push_back(shown +
                       ": not a codeplug file; its name must end in .UDT (an archive) or "
                       ".toml (the text form)");
    return false;
  }
  std::string content;
  std::string why;
  if (!ReadWholeFile(host, name, content, why)) {
    messages.push_back(shown + ": " + why);
    return false;
  }
  if (kind == CodeplugFileKind::kArchive) {
    // As rptprog reads one: the first record, bytes past it ignored.
    if (content.size() < kArchiveRecordSize) {
      messages.push_back(shown + ": " + std::to_string(content.size()) +
                         " bytes; an archive file holds " + std::to_string(kArchiveRecordSize));
      return false;
    }
    std::copy_n(content.begin(), kArchiveRecordSize, out.begin());
    return true;
  }
  std::vector<TextProblem> problems;
  if (!CodeplugFromText(content, out, problems)) {
    for (const TextProblem& p : problems) messages.push_back(FormatTextProblem(shown, p));
    return false;
  }
  return true;
}

bool ReadTextFiles(const HostConfig& host, std::span<const std::string> names,
                   std::vector<TextFile>& out, std::vector<std::string>& messages) {
  bool ok = true;
  bool stream_read = false;
  for (const std::string& name : names) {
    const std::string shown = Shown(name);
    const CodeplugFileKind kind = CodeplugFileKindOf(name);
    if (kind != CodeplugFileKind::kText && kind != CodeplugFileKind::kStandardStream) {
      messages.push_back(shown +
                         ": files read together must each be the text form, a name ending in "
                         ".toml (rptctl export writes one)");
      ok = false;
      continue;
    }
    if (kind == CodeplugFileKind::kStandardStream && stream_read) {
      messages.push_back("-: the standard input can be read once");
      ok = false;
      continue;
    }
    stream_read = stream_read || kind == CodeplugFileKind::kStandardStream;
    TextFile f{shown, {}};
    std::string why;
    if (!ReadWholeFile(host, name, f.text, why)) {
      messages.push_back(shown + ": " + why);
      ok = false;
      continue;
    }
    out.push_back(std::move(f));
  }
  return ok;
}

bool LoadCodeplugFiles(const HostConfig& host, std::span<const std::string> names,
                       ArchiveBytes& out, std::vector<std::string>& messages) {
  if (names.empty()) {
    messages.push_back("no codeplug file given");
    return false;
  }
  if (names.size() == 1) return LoadCodeplug(host, names[0], out, messages);
  std::vector<TextFile> files;
  if (!ReadTextFiles(host, names, files, messages)) return false;
  std::vector<TextProblem> problems;
  if (CodeplugFromTexts(files, out, problems)) return true;
  const std::string together = FilesName(names);
  for (const TextProblem& p : problems) messages.push_back(FormatTextProblem(together, p));
  return false;
}

std::string FilesName(std::span<const std::string> names) {
  if (names.size() == 1) return names[0];
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : " + ") + Shown(name);
  return out;
}

bool OutputWritable(const HostConfig& host, std::string_view name, std::string& why) {
  const std::string path = HostPathOf(host, name, "");
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    why = "is a folder; give a file name";
    return false;
  }
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (::stat(folder.c_str(), &st) != 0) {
    why = "the folder " + folder + " does not exist";
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = folder + " is not a folder";
    return false;
  }
  // The safe write makes its temporary beside the file and renames it there.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    why = "the folder " + folder + " cannot be written (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

bool WriteOutputFile(FileSystem& fs, const HostConfig& host, std::string_view name,
                     std::span<const uint8_t> data, std::string& why) {
  TakeIoResult(fs);
  DosWriteFileSafely(fs, host, name, TemporaryPathOf(name), data);
  int16_t code = TakeIoResult(fs);
  if (code == kIoOk) return true;
  why = IoWhy(code);
  return false;
}

std::vector<uint8_t> CodeplugFileBytes(const ArchiveBytes& a, CodeplugFileKind kind) {
  if (kind == CodeplugFileKind::kArchive) return std::vector<uint8_t>(a.begin(), a.end());
  std::string text = CodeplugToText(a);
  return std::vector<uint8_t>(text.begin(), text.end());
}
