/*
 * Turns history entries into lines of tab-separated text and back, and adds them to the index
 * file. Escaped and Unescaped are a pair that keeps tabs and line ends out of the fields, so lines
 * and fields can be split without looking inside them. An append locks the folder, reads the whole
 * index, adds one line and writes everything anew. Reading parses line by line and counts the
 * lines it cannot use instead of failing on them.
 */
#include "files/history_index.h"

#include <array>
#include <cerrno>
#include <cstdio>

#include "platform/bounded_read.h"
#include "platform/dos_directory.h"
#include "platform/dos_safe_write.h"
#include "platform/folder_lock.h"
#include "platform/safe_file.h"
#include "serial/serial_port.h"

namespace {

// Starts with "#", so the parser passes over it. It is written only when the index file is
// missing.
constexpr std::string_view kHeader =
    "# rptsuite history index 1: time host program verb port device adapter version checksum "
    "modes result file\n";
constexpr std::string_view kEmptyField = "-";
constexpr size_t kFieldCount = 12;

std::string Escaped(std::string_view s) {
  if (s.empty()) return std::string(kEmptyField);
  // A field that is only "-" would read back as empty.
  if (s == kEmptyField) return "\\x2D";
  std::string out;
  for (char ch : s) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, fall below 0x20
    // and be escaped; as it is, they pass unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes Escaped and accepts malformed text as well: a lone backslash at the end stays, and after
// an unknown escape only the backslash is lost, so "\xZZ" gives "xZZ". The doubled backslash is
// handled by that same last branch.
std::string Unescaped(std::string_view s) {
  if (s == kEmptyField) return {};
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char next = s[++i];
    if (next == 't') {
      out += '\t';
    } else if (next == 'n') {
      out += '\n';
    } else if (next == 'x' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
               HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) << 4 | HexValue(s[i + 2]));
      i += 2;
    } else {
      out += next;
    }
  }
  return out;
}

// Empty fields count too, so n tabs always give n + 1 fields. The views point into the line's text
// and must not outlive it.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return out;
    start = tab + 1;
  }
}

}  // namespace

// The order of the fields is the file format: ParseHistoryIndexLine picks them by position, so
// both must change together. A negative mode count goes out as "-" and reads back as -1.
std::string HistoryIndexLine(const HistoryEntry& e) {
  const std::string modes = e.modes < 0 ? std::string() : std::to_string(e.modes);
  const std::array<std::string_view, kFieldCount> fields = {
      e.time,    e.host,     e.program, e.verb, e.port,   e.device,
      e.adapter, e.version, e.checksum, modes,  e.result, e.file};
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    line += Escaped(fields[i]);
  }
  return line + '\n';
}

bool ParseHistoryIndexLine(std::string_view line, HistoryEntry& e) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty() || line.front() == '#') return false;
  std::vector<std::string_view> f = Fields(line);
  if (f.size() < kFieldCount) return false;
  // Filled apart from e, so a line refused halfway leaves the caller's entry untouched.
  HistoryEntry out;
  std::string* text[] = {&out.time,    &out.host,    &out.program,  &out.verb,
                         &out.port,    &out.device,  &out.adapter,  &out.version,
                         &out.checksum};
  for (size_t i = 0; i < std::size(text); ++i) *text[i] = Unescaped(f[i]);
  const std::string modes = Unescaped(f[9]);
  if (!modes.empty()) {
    // Three digits at most keep the count at 999 or below, so the sum cannot overflow.
    if (modes.size() > 3) return false;
    int n = 0;
    for (char c : modes) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    out.modes = n;
  }
  out.result = Unescaped(f[10]);
  out.file = Unescaped(f[11]);
  e = std::move(out);
  return true;
}

// A port other than 1 is treated as COM1. The adapter's name is asked for only while the line is
// in use and stays empty otherwise.
HistoryEntry EntryForLine(BusHost& p, int port, std::string_view program, std::string_view verb) {
  const int line = port == 1 ? 1 : 0;
  HistoryEntry e;
  e.program = std::string(program);
  e.verb = std::string(verb);
  e.port = line == 1 ? "COM2" : "COM1";
  e.device = p.host.com[static_cast<size_t>(line)];
  if (SerialPortInUse(p, line)) e.adapter = SerialBackendOf(p, line).AdapterName();
  return e;
}

// Works on its own copy of e. Host, program, verb and result pass through as the caller set them;
// a checksum of 0x528 becomes "0528".
HistoryEntry EntryForRecord(HistoryEntry e, const DateTime& when, const CodeplugImage& im,
                            std::string_view file_name) {
  char sum[8];
  std::snprintf(sum, sizeof sum, "%04X", StoredChecksum(im));
  e.time = DateTimeText(when);
  e.checksum = sum;
  e.modes = ModeCount(im);
  e.file = std::string(file_name);
  return e;
}

HistoryResult AppendHistoryIndex(FileSystem& fs, const HostConfig& host, const HistoryEntry& e) {
  const std::string folder = HistoryFolderOf(host, fs);
  if (folder.empty()) return {};
  IoResultAside pending(fs);

  DosMakeDirectory(fs, host, folder);
  const int16_t made = TakeIoResult(fs);
  if (made != kIoOk && made != kIoAccessDenied) return HistoryFailure(HistoryStep::kFolder, made, folder);
  DosFile f;
  DosBind(fs, host, f, folder + "/" + std::string(kHistoryIndexName));
  const std::string path = f.host_path;
  // The second bind reuses f, so the index's path had to be copied out first. The lock is on the
  // folder because the index file itself is replaced by each append.
  DosBind(fs, host, f, folder);
  // Taken before the read and held until the function returns. If it came later, two programs
  // could read the same text, and the second to write would drop the first one's line.
  FolderLock lock(f.host_path);
  if (!lock.held()) {
    return HistoryFailure(HistoryStep::kFolder, IoCodeForErrno(lock.status().sys_errno()), folder);
  }

  std::string text;
  BoundedRead r = ReadBoundedFile(path, kMaxHistoryIndexBytes, text);
  if (r.status == BoundedReadStatus::kMissing) {
    text = kHeader;
  } else if (r.status == BoundedReadStatus::kTooLarge) {
    return HistoryFailure(HistoryStep::kWrite, kIoDiskWrite, path);
  } else if (r.status != BoundedReadStatus::kOk) {
    return HistoryFailure(HistoryStep::kWrite,
                  r.status == BoundedReadStatus::kNotRegular ? int16_t{kIoAccessDenied}
                                                             : IoCodeForErrno(r.error),
                  path);
  }
  // An index whose last line lacks its end would otherwise have the new entry joined to that line.
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += HistoryIndexLine(e);
  SafeWrite w = DosSafeWrite(fs, path, TemporaryPathOf(path));
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  if (const Status written = WriteFileSafely(w, std::span<const uint8_t>(data, text.size()));
      !written.ok())
    return HistoryFailure(HistoryStep::kWrite, IoCodeForErrno(written.sys_errno()), path);
  HistoryResult ok;
  ok.status = HistoryStatus::kKept;
  ok.path = path;
  return ok;
}

// Takes no lock. A missing index is success with found left false, which tells it apart from one
// that is there but has no entries.
Status ReadHistoryIndex(const std::string& folder, HistoryIndex& out) {
  out = {};
  const std::string path = folder + "/" + std::string(kHistoryIndexName);
  std::string text;
  BoundedRead r = ReadBoundedFile(path, kMaxHistoryIndexBytes, text);
  if (r.status == BoundedReadStatus::kMissing) return Status::Ok();
  if (r.status != BoundedReadStatus::kOk) return BoundedReadResult(r, kMaxHistoryIndexBytes);
  out.found = true;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    // For a last line without a line end this passes the end of the text, which ends the loop.
    pos = end + 1;
    HistoryEntry e;
    if (ParseHistoryIndexLine(line, e)) {
      out.entries.push_back(std::move(e));
    } else if (!line.empty() && line != "\r" && line.front() != '#') {
      ++out.bad_lines;
    }
  }
  return Status::Ok();
}
