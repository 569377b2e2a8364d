/*
 * Finds out what kind of file a name means, then reads, checks and writes codeplug files for the
 * verbs. Names go one of three ways: through the link of a remote run when it claims them, to the
 * standard input for "-", or through the host's drive mapping to a local file. Loading builds up
 * from ReadWholeFile through LoadCodeplug or ReadTextFiles to LoadCodeplugFiles. Failures come
 * back as text in why or messages, and nothing is printed here.
 */
#include "ctl/ctl_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ctl/codeplug_text.h"
#include "ctl/ctl_serve.h"
#include "platform/bounded_read.h"
#include "platform/dos_safe_write.h"
#include "platform/files.h"

namespace {

constexpr std::string_view kStandardStream = "-";

// Only s is lowered, so end must be passed in lower case: "SHOP.UDT" matches ".udt", but nothing
// with capitals matches ".UDT".
bool EndsWithNoCase(std::string_view s, std::string_view end) {
  if (s.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    char c = s[s.size() - end.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != end[i]) return false;
  }
  return true;
}

std::string TooLargeWhy() {
  return "larger than " + std::to_string(kMaxInputFileSize / (1024 * 1024)) +
         " MB; not a codeplug file";
}

// The standard input, which may well be a pipe.
bool ReadStandardInput(std::string& out, std::string& why) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    // A signal that interrupts the read is no error; the read is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      return false;
    }
    // Zero bytes mark the end of the input; a short read from a pipe does not, so the loop goes on
    // after one.
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
    // Tested after each block, so an endless input is stopped at most one buffer past the limit.
    if (out.size() > kMaxInputFileSize) {
      why = TooLargeWhy();
      return false;
    }
  }
}

std::string IoWhy(int16_t code) { return std::string(IoResultMessage(code)); }

// As rptprog's chooser takes a name: 1 to 8 of A-Z and 0-9, then ".UDT".
bool ListableName(std::string_view name) {
  constexpr std::string_view kExtension = ".UDT";
  // With four characters of extension, the whole name may be 5 to 12 long. SHOP12.UDT passes;
  // shop.udt fails on its case and ".UDT" alone on its length.
  if (name.size() <= kExtension.size() || name.size() > 8 + kExtension.size()) return false;
  if (name.substr(name.size() - kExtension.size()) != kExtension) return false;
  for (char c : name.substr(0, name.size() - kExtension.size())) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// The folder as the host resolves it, links and all; empty when it cannot.
std::string RealFolder(const std::string& path) {
  char real[PATH_MAX];
  return ::realpath(path.empty() ? "." : path.c_str(), real) != nullptr ? std::string(real)
                                                                        : std::string();
}

// A file of the near side of a remote run.
bool FarSide(const FileRoute& route, std::string_view name) {
  // With no link, a local run, the answer is false and the link is not asked.
  return route.link != nullptr && ServeNamesFile(*route.link, name);
}

// For messages about input only: "-" reads better there as the standard input.
std::string Shown(std::string_view name) {
  return name == kStandardStream ? "standard input" : std::string(name);
}

}  // namespace

// Judges by the name alone and does not open the file. Case does not matter, so shop.Toml is the
// text form.
CodeplugFileKind CodeplugFileKindOf(std::string_view name) {
  if (name == kStandardStream) return CodeplugFileKind::kStandardStream;
  if (EndsWithNoCase(name, ".udt")) return CodeplugFileKind::kArchive;
  if (EndsWithNoCase(name, ".toml")) return CodeplugFileKind::kText;
  return CodeplugFileKind::kUnknown;
}

// Holds all three sources to the same size limit with the same wording. On failure, out may hold
// part of the content.
bool ReadWholeFile(const FileRoute& route, std::string_view name, std::string& out,
                   std::string& why) {
  // Needed because ReadStandardInput appends.
  out.clear();
  // Asked before the test for "-", so in a remote run the link has the first say on each name.
  if (FarSide(route, name)) {
    if (!ServeReadFile(*route.link, name, out, why)) return false;
    // A file of exactly the limit is accepted.
    if (out.size() <= kMaxInputFileSize) return true;
    why = TooLargeWhy();
    return false;
  }
  if (name == kStandardStream) return ReadStandardInput(out, why);
  // A named file is opened as every file of the programs is: a FIFO or a
  // device in its place is refused, never waited for.
  BoundedRead r = ReadBoundedFile(HostPathOf(route.host, name, ""), kMaxInputFileSize, out);
  if (r.status == BoundedReadStatus::kOk) return true;
  why = r.status == BoundedReadStatus::kTooLarge ? TooLargeWhy()
                                                 : BoundedReadReason(r, kMaxInputFileSize);
  return false;
}

bool LoadCodeplug(const FileRoute& route, std::string_view name, ArchiveBytes& out,
                  std::vector<std::string>& messages) {
  const std::string shown = Shown(name);
  CodeplugFileKind kind = CodeplugFileKindOf(name);
  // Refused before reading, so a wrong name does not cost a read of the standard input or the
  // link.
  if (kind == CodeplugFileKind::kUnknown) {
    messages.push_back(shown +
                       ": not a codeplug file; its name must end in .UDT (an archive) or "
                       ".toml (the text form)");
    return false;
  }
  std::string content;
  std::string why;
  if (!ReadWholeFile(route, name, content, why)) {
    messages.push_back(shown + ": " + why);
    return false;
  }
  if (kind == CodeplugFileKind::kArchive) {
    // As rptprog reads one: the first record, bytes past it ignored.
    if (content.size() < kArchiveRecordSize) {
      // A short file is refused, not padded, so the copy below has enough bytes to take.
      messages.push_back(shown + ": " + std::to_string(content.size()) +
                         " bytes; an archive file holds " + std::to_string(kArchiveRecordSize));
      return false;
    }
    std::copy_n(content.begin(), kArchiveRecordSize, out.begin());
    return true;
  }
  std::vector<TextProblem> problems;
  // Text files and "-" both arrive here, so the standard input is parsed as text and an archive
  // piped in is not recognised as one.
  if (!CodeplugFromText(content, out, problems)) {
    for (const TextProblem& p : problems) messages.push_back(FormatTextProblem(shown, p));
    return false;
  }
  return true;
}

// Goes on after a bad file, so that messages names each one. The good files are still appended to
// out in the order given, so out is to be used only when the result is true.
bool ReadTextFiles(const FileRoute& route, std::span<const std::string> names,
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
    // A second "-" would find the stream already at its end and count as an empty file.
    if (kind == CodeplugFileKind::kStandardStream && stream_read) {
      messages.push_back("-: the standard input can be read once");
      ok = false;
      continue;
    }
    // Set before the read, so a failed attempt also uses up the stream.
    stream_read = stream_read || kind == CodeplugFileKind::kStandardStream;
    TextFile f{shown, {}};
    std::string why;
    if (!ReadWholeFile(route, name, f.text, why)) {
      messages.push_back(shown + ": " + why);
      ok = false;
      continue;
    }
    out.push_back(std::move(f));
  }
  return ok;
}

bool LoadCodeplugFiles(const FileRoute& route, std::span<const std::string> names,
                       ArchiveBytes& out, std::vector<std::string>& messages) {
  if (names.empty()) {
    messages.push_back("no codeplug file given");
    return false;
  }
  // A single name may be an archive; from two names on, each must be the text form, which
  // ReadTextFiles enforces.
  if (names.size() == 1) return LoadCodeplug(route, names[0], out, messages);
  std::vector<TextFile> files;
  if (!ReadTextFiles(route, names, files, messages)) return false;
  std::vector<TextProblem> problems;
  // The order of names is kept, since a later file's keys replace an earlier one's.
  if (CodeplugFromTexts(files, out, problems)) return true;
  const std::string together = FilesName(names);
  // Problems are labelled with all the names joined, as the files were parsed as one.
  for (const TextProblem& p : problems) messages.push_back(FormatTextProblem(together, p));
  return false;
}

std::string FilesName(std::span<const std::string> names) {
  // A single name comes back unchanged, "-" included; base.toml and "-" together give "base.toml +
  // standard input".
  if (names.size() == 1) return names[0];
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : " + ") + Shown(name);
  return out;
}

// A check in advance that creates nothing; the write can still fail later and reports that itself.
bool OutputWritable(const FileRoute& route, std::string_view name, std::string& why) {
  if (FarSide(route, name)) return ServeOutputWritable(*route.link, name, why);
  const std::string path = HostPathOf(route.host, name, "");
  struct stat st {};
  // A file that does not exist yet is fine; only an existing folder of that name is refused.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    why = "is a folder; give a file name";
    return false;
  }
  const size_t slash = path.rfind('/');
  // "b.toml" gives ".", "/b.toml" gives "/", and "a/b.toml" gives "a". The root needs its own
  // case, because cutting at the slash would leave an empty path.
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

bool WriteOutputFile(FileSystem& fs, const FileRoute& route, std::string_view name,
                     std::span<const uint8_t> data, std::string& why) {
  if (FarSide(route, name)) return ServeWriteOutput(*route.link, name, data, why);
  // Taken and dropped, so that a result left by earlier work is not mistaken for this write's.
  TakeIoResult(fs);
  DosWriteFileSafely(fs, route.host, name, TemporaryPathOf(name), data);
  int16_t code = TakeIoResult(fs);
  if (code == kIoOk) return true;
  // A refusal recorded in fs says more than the message for the code, so it is preferred.
  why = fs.refusal.empty() ? IoWhy(code) : fs.refusal;
  return false;
}

// Returns an empty string when rptprog will list the file, and otherwise the whole warning.
std::string ArchiveListingWarning(const FileRoute& route, const std::string& data_directory,
                                  std::string_view name) {
  if (FarSide(route, name)) return ServeListingWarning(*route.link, name);
  const HostConfig& host = route.host;
  const std::string path = HostPathOf(host, name, "");
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder =
      slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string data_host = HostPathOf(host, data_directory, "");
  // Both folders are compared as resolved paths, so a link or a relative path to the data
  // directory still counts as being in it.
  const std::string data_real = RealFolder(data_host);
  // The empty test matters: two folders that both fail to resolve would otherwise compare equal.
  const bool in_data = !data_real.empty() && RealFolder(folder) == data_real;
  if (in_data && ListableName(base)) return {};
  return "rptprog will not list " + std::string(name) +
         ": it lists only names of 1 to 8 capitals and digits ending in .UDT in its data "
         "directory, " + data_directory + " (" +
         (!data_real.empty() ? data_real : data_host.empty() ? "." : data_host) + ")";
}

// Any kind but an archive gives the text form, which is how "-" comes to carry text.
std::vector<uint8_t> CodeplugFileBytes(const ArchiveBytes& a, CodeplugFileKind kind) {
  if (kind == CodeplugFileKind::kArchive) return std::vector<uint8_t>(a.begin(), a.end());
  std::string text = CodeplugToText(a);
  return std::vector<uint8_t>(text.begin(), text.end());
}
