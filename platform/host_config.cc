/*
 * Reads the settings in HOST.INI into a HostConfig and turns DOS paths into host paths by means of
 * the drives set there. LoadHostConfig reads a bounded amount of text and ParseHostConfig cuts it
 * into lines; the Parser then sends each key to the table of known keys, to a drive, or to the
 * caller's reader for other keys. Bad input does not stop the parsing: it adds a notice and goes
 * on. Values go straight into the caller's record, so a setting that no line names keeps what it
 * held, and a later line for the same known key or drive replaces an earlier one.
 */
#include "platform/host_config.h"

#include <sys/stat.h>

#include <optional>
#include <utility>

#include "platform/ascii_text.h"
#include "platform/bounded_read.h"
#include "platform/host_ini_line.h"

namespace {

// How a key's value is checked and where it goes.
enum class ValueKind : uint8_t {
  kDevice, kTrace, kFolder, kOnOff, kKeys, kFrames, kLatency,
};

struct KeyRule {
  std::string_view key;  // upper case
  ValueKind kind;
  int index;             // the COM port for kDevice; which field otherwise
};

// For the on/off keys the index must follow the order of the switches array in Apply: 0 is verify,
// 1 is backup.
constexpr KeyRule kKeyRules[] = {
    {"COM1", ValueKind::kDevice, 0},
    {"COM2", ValueKind::kDevice, 1},
    {"TRACE", ValueKind::kTrace, 0},
    {"HISTORY", ValueKind::kFolder, 0},
    {"VERIFY", ValueKind::kOnOff, 0},
    {"BACKUP", ValueKind::kOnOff, 1},
    {"KEYS", ValueKind::kKeys, 0},
    {"FRAMES", ValueKind::kFrames, 0},
    {"LATENCY", ValueKind::kLatency, 0},
};

// The words a key takes, upper case, and what each stands for.
template <typename T>
struct Word {
  std::string_view name;
  T value;
};

constexpr Word<FrameForm> kFrameFormNames[] = {
    {"WHOLE", FrameForm::kWhole},
    {"PACED", FrameForm::kPaced},
};

constexpr Word<LatencyHold> kLatencyNames[] = {
    {"HOLD", LatencyHold::kHold},
    {"OFF", LatencyHold::kOff},
};

// Sets out to what `up` stands for; false when it is none of the words.
template <typename T, size_t N>
bool TakeWord(const Word<T> (&words)[N], const std::string& up, T& out) {
  for (const Word<T>& w : words) {
    if (up == w.name) {
      out = w.value;
      return true;
    }
  }
  return false;
}

// Texts quoted in a notice are cut so that the notice fits on row 25.
constexpr size_t kQuoteLength = 16;

// A text of 20 characters becomes its first 13 and "...", which is 16 again; one of 16 or fewer
// stays whole.
std::string Quote(std::string_view s) {
  if (s.size() <= kQuoteLength) return std::string(s);
  return std::string(s.substr(0, kQuoteLength - 3)) + "...";
}

// stat follows links, so a link to a directory counts as one. A path that cannot be examined
// counts as none.
bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "HOST.INI" gives an empty string, "/HOST.INI" gives "/" and "/a/b/HOST.INI" gives "/a/b".
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

struct Parser {
  HostConfig& cfg;
  std::string base_dir;  // where relative drive directories are looked up
  HostKeyReader other_keys;
  int line_number = 0;

  void Notice(const std::string& what) {
    cfg.notices.push_back("HOST.INI line " + std::to_string(line_number) + ": " + what);
  }

  void Apply(const KeyRule& rule, const std::string& value) {
    std::string up = Upper(value);
    std::string key(rule.key);
    switch (rule.kind) {
      case ValueKind::kDevice:
        // Only the word itself is brought to one spelling. Any other value keeps its case, which
        // matters in host paths.
        cfg.com[static_cast<size_t>(rule.index)] = up == "VIRTUAL" ? "virtual" : value;
        return;
      case ValueKind::kTrace:
        cfg.trace_file = value;
        return;
      case ValueKind::kFolder:
        // Created when first written to; a folder named "off" is "./off".
        cfg.history_dir = up == "OFF" ? std::string() : value;
        return;
      case ValueKind::kOnOff:
        if (up == "ON" || up == "OFF") {
          bool* switches[] = {&cfg.verify, &cfg.backup};
          *switches[rule.index] = up == "ON";
        } else {
          Notice(key + " not on or off, ignored");
        }
        return;
      case ValueKind::kFrames:
        // TakeWord leaves its target alone when nothing matches, so a bad word keeps the setting
        // as it was.
        if (!TakeWord(kFrameFormNames, up, cfg.frames)) Notice(key + " not whole or paced, ignored");
        return;
      case ValueKind::kLatency:
        if (!TakeWord(kLatencyNames, up, cfg.latency)) Notice(key + " not hold or off, ignored");
        return;
      case ValueKind::kKeys:
        if (up == "ESC-DIGIT" || up == "OFF") {
          cfg.keys = up == "OFF" ? HostKeys::kOff : HostKeys::kEscDigit;
        } else {
          Notice(key + " not esc-digit or off, ignored");
        }
        return;
    }
  }

  void SetDrive(int drive, const std::string& key, const std::string& value) {
    // The drive is set even when the directory turns out to be missing; the check below only adds
    // a notice.
    cfg.drives[static_cast<size_t>(drive)] = value;
    std::string where = value;
    // front() needs a value that is not empty, which Line has made sure of before it calls this.
    if (value.front() != '/' && !base_dir.empty()) where = base_dir + "/" + value;
    if (!IsDirectory(where)) Notice(key + " = " + Quote(value) + " is not a directory");
  }

  // A key of a part above the host, or of none: kept with its value for
  // that part, and named here, in its line's place, when the part does not
  // know it or finds its value bad.
  void Other(const std::string& key, const std::string& value) {
    HostIniSetting setting{key, value, line_number};
    // No answer means that the key is unknown, an empty text that it is fine, and any other text
    // is the notice to show.
    const std::optional<std::string> said =
        other_keys == nullptr ? std::nullopt : other_keys(setting);
    if (!said) {
      Notice("unknown key " + Quote(key) + " ignored");
    } else if (value.empty()) {
      Notice(key + " has no value, ignored");
    } else if (!said->empty()) {
      Notice(*said);
    }
    // Kept even when a notice was given, unless there is no value. This comes last because the
    // move empties the setting that the reader was given.
    if (!value.empty()) cfg.other_settings.push_back(std::move(setting));
  }

  void Line(std::string_view raw) {
    // Counted before any return, so blank, overlong and faulty lines keep the numbers in the
    // notices right.
    ++line_number;
    if (raw.size() > kMaxHostIniLine) {
      Notice("line too long, ignored");
      return;
    }
    const HostIniLine line = SplitHostIniLine(raw);
    if (line.text.empty()) return;
    if (!line.has_equals) {
      Notice("\"" + Quote(line.text) + "\" is not KEY = VALUE");
      return;
    }
    std::string key = Upper(line.key);
    std::string value(line.value);
    if (key.empty()) {
      Notice("no key before =, ignored");
      return;
    }
    const KeyRule* rule = nullptr;
    for (const KeyRule& r : kKeyRules) {
      if (key == r.key) rule = &r;
    }
    int drive = DriveOfPath(key);
    // DriveOfPath accepts whole paths such as "C:\DATA" too; the length check leaves only "C:" as
    // a drive key.
    bool is_drive = drive >= 0 && key.size() == 2;
    // Goes before the check for an empty value because Other has to tell an unknown key from a
    // known one without a value.
    if (rule == nullptr && !is_drive) {
      Other(key, value);
      return;
    }
    if (value.empty()) {
      Notice(key + " has no value, ignored");
      return;
    }
    if (is_drive) {
      SetDrive(drive, key, value);
    } else {
      Apply(*rule, value);
    }
  }
};

}  // namespace

void LoadHostConfig(HostConfig& cfg, const std::string& path, HostKeyReader other_keys) {
  std::string text;
  BoundedRead r = ReadBoundedFile(path, kMaxHostIniBytes, text);
  // A missing file is no error: the record keeps its settings and gets no notice.
  if (r.status == BoundedReadStatus::kMissing) return;
  if (r.status == BoundedReadStatus::kNotRegular || r.status == BoundedReadStatus::kFailed) {
    cfg.notices.push_back("HOST.INI cannot be read: " + BoundedReadReason(r, kMaxHostIniBytes));
    return;
  }
  // No return here: the part that was read is still parsed.
  if (r.status == BoundedReadStatus::kTooLarge) {
    cfg.notices.push_back("HOST.INI: only its first " + std::to_string(kMaxHostIniBytes) + " bytes are read");
  }
  ParseHostConfig(cfg, text, DirectoryOf(path), other_keys);
}

void ParseHostConfig(HostConfig& cfg, std::string_view text, const std::string& base_dir,
                     HostKeyReader other_keys) {
  Parser parser{cfg, base_dir, other_keys};
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    // The npos case needs its own branch: npos + 1 wraps round to 0, so a last line without a line
    // feed would be parsed for ever.
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    parser.Line(line);
  }
}

// Gives 0 for A: up to 25 for Z:, in either case, as the index into the drives; "C:\DATA" gives 2.
// Anything without a letter and a colon in front gives -1.
int DriveOfPath(std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return -1;
  char c = dos_path[0];
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

// With drive C set to "drive-c" and the current directory "/work", "C:\DATA\X.UDT" becomes
// "/work/drive-c/DATA/X.UDT".
std::string HostPathOf(const HostConfig& cfg, std::string_view dos_path,
                       std::string_view current_dir) {
  auto join = [](std::string_view dir, const std::string& rest) {
    if (dir.empty()) return rest.empty() ? std::string(".") : rest;
    if (rest.empty()) return std::string(dir);
    std::string out(dir);
    if (out.back() != '/') out += '/';
    return out + rest;
  };
  auto in_current = [&](const std::string& p) {
    if (!p.empty() && p.front() == '/') return p;
    return join(current_dir, p);
  };

  int drive = DriveOfPath(dos_path);
  // "\NAME" is the root of the current drive on DOS, never the host's root:
  // it stands for the current directory, as a bare name does.
  bool current_drive_root = drive < 0 && !dos_path.empty() && dos_path.front() == '\\';
  if (drive < 0 && !current_drive_root) {
    std::string p(dos_path);
    for (char& c : p) {
      if (c == '\\') c = '/';
    }
    // An empty name stays empty instead of turning into the current directory.
    return p.empty() ? p : in_current(p);
  }

  // The rest of the path, component by component, never above the drive.
  std::vector<std::string> parts;
  std::string part;
  // Takes in one finished component. Empty ones, from a leading or doubled separator, and "." are
  // dropped; ".." removes the one before it, or nothing at the top, so "C:\..\X" is the same as
  // "C:\X".
  auto flush = [&]() {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  // Skips the two characters of the drive. Whether a separator follows makes no difference, so
  // "C:X" and "C:\X" give the same path.
  for (char c : dos_path.substr(current_drive_root ? 0 : 2)) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      part += c;
    }
  }
  // The last component has no separator after it to flush it.
  flush();
  std::string rest;
  for (const std::string& p : parts) {
    if (!rest.empty()) rest += '/';
    rest += p;
  }
  if (current_drive_root) return join(current_dir, rest);
  const std::string& dir = cfg.drives[static_cast<size_t>(drive)];
  // A drive without a directory stands for the current directory; a relative one is looked up
  // inside it, and an absolute one is used as it is.
  std::string base = dir.empty() ? std::string(current_dir) : in_current(dir);
  return join(base, rest);
}
