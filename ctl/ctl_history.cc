// history: the history folder's records from its index, newest first.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ctl/ctl_json.h"
#include "ctl/ctl_verbs.h"
#include "files/history.h"
#include "files/history_index.h"
#include "platform/text_wrap.h"

namespace {

constexpr std::string_view kRecordExtension = ".UDT";

// Only ever lengthens: a text already as wide as its column goes in whole and pushes the rest of
// its line to the right.
std::string Pad(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// The middle of a text too long for its room goes, as a notice's path does.
std::string Fit(const std::string& s, size_t room) {
  // Keeps the head and the tail, and an odd character goes to the tail: with room for 20, keep is
  // 17, so 8 characters, the dots and 9 characters make 20 again. A room of 5 or less returns the
  // text uncut, so the result can then be longer than the room.
  constexpr std::string_view kCut = "...";
  if (s.size() <= room || room <= kCut.size() + 2) return s;
  const size_t keep = room - kCut.size();
  return s.substr(0, keep / 2) + std::string(kCut) + s.substr(s.size() - (keep - keep / 2));
}

// Two lines a record: what happened, then the file and where it went over.
std::string RecordLines(const HistoryEntry& e) {
  std::string modes;
  // A negative count stands for none, and its column stays blank. Otherwise the number is set
  // right in three places, so 4 becomes "  4 modes", the nine characters the column is padded to.
  if (e.modes >= 0) {
    modes = std::to_string(e.modes);
    modes.insert(0, modes.size() < 3 ? 3 - modes.size() : 0, ' ');
    modes += e.modes == 1 ? " mode" : " modes";
  }
  std::string first = Pad(e.time, 19) + "  " + Pad(e.verb, 8) + " " + Pad(e.result, 11) + "  " +
                      Pad(modes, 9) + "  " + Pad(e.checksum.empty() ? "" : "sum " + e.checksum, 8);
  // Added before the trailing blanks are taken off, so a record without a version ends at its last
  // filled column.
  if (!e.version.empty()) first += "  version " + e.version;
  while (!first.empty() && first.back() == ' ') first.pop_back();
  std::string where = e.port.empty() ? e.device : e.port + " = " + e.device;
  if (!e.adapter.empty() && e.adapter != e.device) where += " (" + e.adapter + ")";
  if (!e.host.empty()) where = "on " + e.host + ", " + where;
  std::string second = "    " + (e.file.empty() ? std::string("(no file)") : e.file) + "  ";
  // The sizes are unsigned, so a file name wider than the terminal would wrap the subtraction to a
  // huge room; the test gives 0 instead, and Fit then leaves the text whole.
  second += Fit(where, kTerminalColumns > second.size() ? kTerminalColumns - second.size() : 0);
  return first + "\n" + second + "\n";
}

// The records in the folder that the index does not name: kept before it
// was made, or by hand.
std::vector<std::string> Unindexed(const std::string& folder, const HistoryIndex& index) {
  // Records without a file put an empty name in the set, which matches nothing: the loop below
  // takes only names longer than the extension.
  std::set<std::string> named;
  for (const HistoryEntry& e : index.entries) named.insert(e.file);
  std::vector<std::string> out;
  DIR* d = ::opendir(folder.c_str());
  // A folder that cannot be opened gives an empty list, the same answer as a folder with no stray
  // files.
  if (d == nullptr) return out;
  while (const dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    // The length test comes first so that the subtraction cannot wrap; it also passes over a file
    // named just ".UDT". The comparison is exact, so a name ending in ".udt" is not counted.
    if (name.size() <= kRecordExtension.size() ||
        name.compare(name.size() - kRecordExtension.size(), kRecordExtension.size(),
                     kRecordExtension) != 0)
      continue;
    if (named.count(name) == 0) out.push_back(name);
  }
  ::closedir(d);
  // readdir gives names in no set order; sorting makes the JSON list the same from run to run.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

int VerbHistory(Ctl& ctl) {
  const std::string folder = HistoryFolderOf(ctl.host, ctl.files);
  if (folder.empty()) {
    if (ctl.opt.json) PrintJson(ctl, {{"folder", nullptr}, {"records", Json::array()}});
    CtlNote(ctl, "HISTORY is off in HOST.INI: nothing is kept");
    return kExitOk;
  }
  HistoryIndex index;
  if (const Status read = ReadHistoryIndex(folder, index); !read.ok())
    return CtlFail(ctl, kExitUsage,
                   folder + "/" + std::string(kHistoryIndexName) + ": " + read.reason());
  std::vector<std::string> unindexed = Unindexed(folder, index);
  // Nothing here sorts by time: newest first holds because the index is taken to run from oldest
  // to newest.
  std::reverse(index.entries.begin(), index.entries.end());  // newest first

  // Returns before the notes below, since the document carries the same facts in "unindexed" and
  // "bad_lines".
  if (ctl.opt.json) {
    Json records = Json::array();
    for (const HistoryEntry& e : index.entries) records.push_back(HistoryEntryJson(e));
    PrintJson(ctl, {{"folder", folder},
                    {"records", records},
                    {"unindexed", unindexed},
                    {"bad_lines", index.bad_lines}});
    return kExitOk;
  }
  for (const HistoryEntry& e : index.entries) std::fputs(RecordLines(e).c_str(), ctl.io.out);
  const size_t n = index.entries.size();
  CtlNote(ctl, folder + ": " + std::to_string(n) + (n == 1 ? " record" : " records") +
                   (n > 1 ? ", newest first" : ""));
  if (index.bad_lines > 0)
    CtlWarn(ctl, folder + "/" + std::string(kHistoryIndexName) + ": " +
                     std::to_string(index.bad_lines) + " lines are not records; left out");
  if (!unindexed.empty()) {
    const bool one = unindexed.size() == 1;
    CtlNote(ctl, std::to_string(unindexed.size()) +
                     (one ? " file in the folder has" : " files in the folder have") +
                     " no index line (kept before it had one) and " + (one ? "is" : "are") +
                     " not listed");
  }
  return kExitOk;
}
