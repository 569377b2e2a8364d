/*
 * Keeps copies of codeplugs and the alignment log in one folder, and finds the newest copy by name
 * alone. A record is encoded and written to a temporary file once, then committed under the first
 * free name, and only then entered in the index. HistoryFileName builds the names that
 * ParseRecordName takes apart, so the two must change together. The functions that use the file
 * layer set the caller's pending I/O result aside first and report their own outcome in what they
 * return.
 */
#include "files/history.h"

#include <cerrno>
#include <cstdio>
#include <tuple>

#include "files/history_index.h"
#include "platform/dos_directory.h"
#include "platform/dos_safe_write.h"

namespace {

struct KindName {
  HistoryKind kind;
  std::string_view name;
};

// These words become part of file names. Changing one hides the records already kept under the old
// word from NewestHistoryRecord.
constexpr KindName kKindNames[] = {
    {HistoryKind::kRead, "read"},
    {HistoryKind::kProgrammed, "programmed"},
    {HistoryKind::kBefore, "before"},
};

constexpr std::string_view kHistoryExtension = ".UDT";
// A host's name in a record's name is cut here, so that names stay short.
constexpr size_t kMaxHostInName = 64;
constexpr std::string_view kNoticeLead = "History not kept: ";
constexpr std::string_view kIndexNoticeLead = "History index not updated: ";

std::string_view KindText(HistoryKind kind) {
  for (const KindName& k : kKindNames) {
    if (k.kind == kind) return k.name;
  }
  return "record";
}

// The format must take six integers in the order year, month, day, hour, minute, second. The
// remainders hold each number to its field's width, so names stay the same length and sort by
// time.
std::string Stamp(const char* format, const DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, format, t.year % 10000, t.month % 100, t.day % 100,
                t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

// Makes the folder when it is not there. One that exists, or cannot be made
// for want of permission, is code 5 either way; which it was shows at the
// first file made in it, so that code is passed on rather than judged here.
int16_t MakeFolder(FileSystem& fs, const HostConfig& host, const std::string& folder) {
  DosMakeDirectory(fs, host, folder);
  return TakeIoResult(fs);
}

}  // namespace

// Shared with the index code, so that each failure carries its step, code and path in the same
// way.
HistoryResult HistoryFailure(HistoryStep step, int16_t code, std::string path) {
  HistoryResult r;
  r.status = HistoryStatus::kFailed;
  r.failed_step = step;
  r.io_code = code;
  r.path = std::move(path);
  return r;
}

// An empty result means that history is off, and callers test for it before touching the disk. A
// relative folder is joined to the current directory: "history" under "/home/a" gives
// "/home/a/history", while "/srv/history" stays as it is.
std::string HistoryFolderOf(const HostConfig& host, const FileSystem& fs) {
  const std::string& dir = host.history_dir;
  if (dir.empty()) return "";
  if (dir.front() == '/' || fs.current_directory.empty()) return dir;
  std::string out = fs.current_directory;
  if (out.back() != '/') out += '/';
  return out + dir;
}

// A host of "shop 1" goes in as "shop_1". An n below 2 adds no number, so the first record of a
// second has the plain name.
std::string HistoryFileName(const DateTime& when, HistoryKind kind, int n, std::string_view host) {
  std::string name = Stamp("%04d%02d%02d-%02d%02d%02d-", when);
  for (char c : host.substr(0, kMaxHostInName)) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-';
    name += kept ? c : '_';
  }
  if (!host.empty()) name += '-';
  name += KindText(kind);
  if (n >= 2) name += "-" + std::to_string(n);
  name += kHistoryExtension;
  return name;
}

HistoryResult KeepHistoryRecord(FileSystem& fs, const HostConfig& host, const DateTime& when,
                                HistoryKind kind, const ArchiveRecord& rec,
                                const HistoryEntry& entry) {
  const std::string folder = HistoryFolderOf(host, fs);
  if (folder.empty()) return {};
  // Has to stand before the first call that uses the file layer, as those calls would otherwise
  // disturb the result the caller has yet to look at.
  IoResultAside pending(fs);
  const int16_t made = MakeFolder(fs, host, folder);
  if (made != kIoOk && made != kIoAccessDenied) return HistoryFailure(HistoryStep::kFolder, made, folder);

  const std::string first = folder + "/" + HistoryFileName(when, kind, 1, entry.host);
  // The names as the file layer would open them on the host.
  auto host_path = [&](const std::string& name) {
    DosFile f;
    DosBind(fs, host, f, name);
    return f.host_path;
  };
  // The temporary file takes its name from the first candidate and keeps it while the destination
  // moves on to "-2", "-3" and so on, so the bytes are written just once.
  SafeWrite w = DosSafeWrite(fs, host_path(first), host_path(TemporaryPathOf(first)));
  // The search below rests on this: a taken name must refuse the commit, not be replaced.
  w.no_replace = true;
  ArchiveBytes bytes{};
  EncodeArchiveRecord(rec, bytes);
  if (const Status prepared = PrepareSafeWrite(w, bytes); !prepared.ok()) {
    int16_t code = IoCodeForErrno(prepared.sys_errno());
    // A failure after the file was created means the folder accepted it, so the record's own path
    // is reported instead of the folder.
    if (w.failed != SafeWriteStep::kCreate) return HistoryFailure(HistoryStep::kWrite, code, first);
    // The folder is there but refuses files, or was never made.
    if (code == kIoFileNotFound) code = made == kIoOk ? int16_t{kIoPathNotFound} : made;
    // A code equal to the one from making the folder blames the folder. If making it gave access
    // denied and creating the file does too, the step is kFolder; if the folder was just made, the
    // same refusal is kWrite.
    return HistoryFailure(code == made ? HistoryStep::kFolder : HistoryStep::kWrite, code, folder);
  }

  // A name that is taken refuses the commit and keeps the temporary for the
  // next name; any other refusal ends the search.
  for (int n = 1; n <= kMaxHistoryClashes; ++n) {
    std::string name = folder + "/" + HistoryFileName(when, kind, n, entry.host);
    w.destination = host_path(name);
    // The index line is added only after the record has its final name, so no line names a file
    // that was not committed. If the index fails, the record still counts as kept, and the index's
    // path and code travel in the same result.
    if (CommitSafeWrite(w).ok()) {
      HistoryResult r;
      r.status = HistoryStatus::kKept;
      r.path = std::move(name);
      HistoryResult index = AppendHistoryIndex(
          fs, host,
          EntryForRecord(entry, when, rec.image, HistoryFileName(when, kind, n, entry.host)));
      if (index.status == HistoryStatus::kFailed) {
        r.index_path = index.path;
        r.index_io_code = index.io_code;
      }
      return r;
    }
    if (w.status.code() != StatusCode::kExists) break;
  }
  // A refused commit leaves the temporary file behind, so it has to be given up here, whether all
  // 99 names were taken or another error ended the loop.
  AbandonSafeWrite(w);
  return HistoryFailure(HistoryStep::kName, IoCodeForErrno(w.status.sys_errno()), first);
}

// Unlike a record, the log is appended to in place, with no temporary file. Each CR and LF becomes
// a blank of its own, so "a\r\nb" is logged with two blanks between the letters.
HistoryResult AppendAlignLog(FileSystem& fs, const HostConfig& host, const DateTime& when,
                             std::string_view text) {
  const std::string folder = HistoryFolderOf(host, fs);
  if (folder.empty()) return {};
  IoResultAside pending(fs);
  const int16_t made = MakeFolder(fs, host, folder);
  if (made != kIoOk && made != kIoAccessDenied) return HistoryFailure(HistoryStep::kFolder, made, folder);

  std::string line = DateTimeText(when) + " ";
  for (char c : text) line += c == '\n' || c == '\r' ? ' ' : c;
  line += '\n';
  const std::string path = folder + "/" + std::string(kAlignLogName);
  DosFile f;
  DosBind(fs, host, f, path);
  DosAppendText(fs, f);
  // The open is judged by itself, before anything is written, so that a missing or refused folder
  // is told apart from a failed write.
  int16_t code = TakeIoResult(fs);
  if (code != kIoOk) {
    if (code == kIoFileNotFound) code = made == kIoOk ? int16_t{kIoPathNotFound} : made;
    return HistoryFailure(code == made ? HistoryStep::kFolder : HistoryStep::kWrite, code, path);
  }
  DosWriteText(fs, f, line);
  DosFlush(fs, f);
  DosClose(fs, f);
  code = TakeIoResult(fs);
  if (code != kIoOk) return HistoryFailure(HistoryStep::kWrite, code, path);
  HistoryResult r;
  r.status = HistoryStatus::kKept;
  r.path = path;
  return r;
}

namespace {

// With the 18-character lead "History not kept: ", a 16-character message and the comma and blank,
// 36 of 79 places are used and 43 are left. A path of 60 characters then becomes "..." and its
// last 40.
std::string NoticeOf(std::string_view lead, const std::string& path, std::string_view io_message,
                     size_t max_length) {
  std::string notice(lead);
  notice += io_message;
  if (path.empty()) return notice.substr(0, max_length);
  notice += ", ";
  // Must come before the subtraction, which is unsigned and would wrap to a huge room.
  if (notice.size() >= max_length) return notice.substr(0, max_length);
  const size_t room = max_length - notice.size();
  if (path.size() <= room) return notice + path;
  // The end of a path says most: the folder's own name and the file.
  constexpr std::string_view kCut = "...";
  // With three places or fewer the dots would push out the path altogether, so its bare end is
  // shown.
  if (room <= kCut.size()) return notice + path.substr(path.size() - room);
  return notice + std::string(kCut) + path.substr(path.size() - (room - kCut.size()));
}

// "20240131-235959-before-3.UDT" as its time and clash number; false for a
// name of another kind or form.
bool ParseRecordName(std::string_view name, HistoryKind kind, std::string& stamp, int& n) {
  constexpr size_t kStampLength = 15;  // YYYYMMDD-HHMMSS
  const std::string kind_part = "-" + std::string(KindText(kind));
  if (name.size() < kStampLength + kind_part.size() + kHistoryExtension.size()) return false;
  for (size_t i = 0; i < kStampLength; ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (i == 8 ? name[i] != '-' : !digit) return false;
  }
  std::string_view rest = name.substr(kStampLength);
  // The kind must follow the time directly. This is what passes over records of other hosts:
  // "-hill3-read" does not start with "-read".
  if (rest.substr(0, kind_part.size()) != kind_part) return false;
  rest.remove_prefix(kind_part.size());
  if (rest.size() < kHistoryExtension.size() ||
      rest.substr(rest.size() - kHistoryExtension.size()) != kHistoryExtension)
    return false;
  rest.remove_suffix(kHistoryExtension.size());
  n = 1;
  if (!rest.empty()) {
    // Takes "-" and one or two digits, enough for kMaxHistoryClashes at 99. Raising that limit
    // past 99 needs a change here too, or the later records would not be found.
    if (rest.front() != '-' || rest.size() < 2 || rest.size() > 3) return false;
    n = 0;
    for (char c : rest.substr(1)) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
  }
  stamp = std::string(name.substr(0, kStampLength));
  return true;
}

}  // namespace

std::string NewestHistoryRecord(FileSystem& fs, const HostConfig& host, HistoryKind kind) {
  const std::string folder = HistoryFolderOf(host, fs);
  if (folder.empty()) return {};
  IoResultAside pending(fs);
  std::vector<DirEntry> entries;
  DosListFiles(fs, host, folder, entries);
  // The listing's code is dropped: the search goes on with whatever entries it gave, and the
  // caller sees no error.
  TakeIoResult(fs);
  std::string best;
  std::tuple<std::string, int> best_key;
  for (const DirEntry& e : entries) {
    std::string stamp;
    int n = 0;
    if (!ParseRecordName(e.name, kind, stamp, n)) continue;
    // The stamp has a fixed width, so comparing it as text puts it in time order. The clash number
    // is compared as a number, since as text "10" would come before "9".
    std::tuple<std::string, int> key{stamp, n};
    if (best.empty() || key > best_key) {
      best = e.name;
      best_key = key;
    }
  }
  return best.empty() ? best : folder + "/" + best;
}

std::string HistoryNotice(const HistoryResult& r, std::string_view io_message, size_t max_length) {
  return NoticeOf(kNoticeLead, r.path, io_message, max_length);
}

std::string HistoryIndexNotice(const HistoryResult& r, std::string_view io_message,
                               size_t max_length) {
  return NoticeOf(kIndexNoticeLead, r.index_path, io_message, max_length);
}
