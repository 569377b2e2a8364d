#include "platform/host_config.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/bounded_read.h"
#include "platform/host_ini_line.h"

namespace {

// How a key's value is checked and where it goes.
enum class ValueKind : uint8_t {
  kDevice, kPath, kFolder, kChance, kDelay, kOnOff, kBusy, kSeed, kKeys, kFrames, kLatency,
};

struct KeyRule {
  std::string_view key;  // upper case
  ValueKind kind;
  int index;             // the COM port for kDevice; which field otherwise
};

constexpr KeyRule kKeyRules[] = {
    {"COM1", ValueKind::kDevice, 0},
    {"COM2", ValueKind::kDevice, 1},
    {"TRACE", ValueKind::kPath, 0},
    {"VIRTUAL.MEMORY", ValueKind::kPath, 1},
    {"VIRTUAL.NOISE", ValueKind::kChance, 0},
    {"VIRTUAL.DROP", ValueKind::kChance, 1},
    {"VIRTUAL.BADCHECK", ValueKind::kChance, 2},
    {"VIRTUAL.REPLY_DELAY_MS", ValueKind::kDelay, 0},
    {"VIRTUAL.POWER", ValueKind::kOnOff, 0},
    {"VIRTUAL.BUSY", ValueKind::kBusy, 0},
    {"VIRTUAL.SEED", ValueKind::kSeed, 0},
    {"HISTORY", ValueKind::kFolder, 0},
    {"VERIFY", ValueKind::kOnOff, 1},
    {"BACKUP", ValueKind::kOnOff, 2},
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

constexpr Word<VirtualBusy> kBusyNames[] = {
    {"FREE", VirtualBusy::kFree},
    {"STUCK", VirtualBusy::kStuck},
    {"AFTER-WRITE", VirtualBusy::kAfterWrite},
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

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string Quote(std::string_view s) {
  if (s.size() <= kQuoteLength) return std::string(s);
  return std::string(s.substr(0, kQuoteLength - 3)) + "...";
}

bool ParseChance(const std::string& text, double& out) {
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  if (v < 0 || v > 1) return false;
  out = v;
  return true;
}

bool ParseWhole(const std::string& text, unsigned long long max, unsigned long long& out) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (errno != 0 || v > max) return false;
  out = v;
  return true;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

struct Parser {
  HostConfig& cfg;
  std::string base_dir;  // where relative drive directories are looked up
  int line_number = 0;

  void Notice(const std::string& what) {
    cfg.notices.push_back("HOST.INI line " + std::to_string(line_number) + ": " + what);
  }

  void Apply(const KeyRule& rule, const std::string& value) {
    VirtualSettings& v = cfg.virtual_repeater;
    std::string up = Upper(value);
    std::string key(rule.key);
    switch (rule.kind) {
      case ValueKind::kDevice:
        cfg.com[static_cast<size_t>(rule.index)] = up == "VIRTUAL" ? "virtual" : value;
        return;
      case ValueKind::kPath:
        (rule.index == 0 ? cfg.trace_file : v.memory_file) = value;
        return;
      case ValueKind::kFolder:
        // Created when first written to; a folder named "off" is "./off".
        cfg.history_dir = up == "OFF" ? std::string() : value;
        return;
      case ValueKind::kChance: {
        double chance = 0;
        if (!ParseChance(value, chance)) {
          Notice(key + " not 0 to 1, ignored");
          return;
        }
        double* fields[] = {&v.noise, &v.drop, &v.bad_check};
        *fields[rule.index] = chance;
        return;
      }
      case ValueKind::kDelay: {
        unsigned long long ms = 0;
        if (!ParseWhole(value, kMaxReplyDelayMs, ms)) {
          Notice(key + " not 0 to " + std::to_string(kMaxReplyDelayMs) + ", ignored");
          return;
        }
        v.reply_delay_ms = static_cast<int>(ms);
        return;
      }
      case ValueKind::kOnOff:
        if (up == "ON" || up == "OFF") {
          bool* switches[] = {&v.power, &cfg.verify, &cfg.backup};
          *switches[rule.index] = up == "ON";
        } else {
          Notice(key + " not on or off, ignored");
        }
        return;
      case ValueKind::kBusy:
        if (!TakeWord(kBusyNames, up, v.busy)) Notice(key + " not free, stuck or after-write");
        return;
      case ValueKind::kFrames:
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
      case ValueKind::kSeed: {
        unsigned long long seed = 0;
        if (!ParseWhole(value, UINT32_MAX, seed)) {
          Notice(key + " not a whole number, ignored");
          return;
        }
        v.seed = static_cast<uint32_t>(seed);
        return;
      }
    }
  }

  void SetDrive(int drive, const std::string& key, const std::string& value) {
    cfg.drives[static_cast<size_t>(drive)] = value;
    std::string where = value;
    if (value.front() != '/' && !base_dir.empty()) where = base_dir + "/" + value;
    if (!IsDirectory(where)) Notice(key + " = " + Quote(value) + " is not a directory");
  }

  void Line(std::string_view raw) {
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
    bool is_drive = drive >= 0 && key.size() == 2;
    if (rule == nullptr && !is_drive) {
      Notice("unknown key " + Quote(key) + " ignored");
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

void LoadHostConfig(HostConfig& cfg, const std::string& path) {
  std::string text;
  BoundedRead r = ReadBoundedFile(path, kMaxHostIniBytes, text);
  if (r.status == BoundedReadStatus::kMissing) return;
  if (r.status == BoundedReadStatus::kNotRegular || r.status == BoundedReadStatus::kFailed) {
    cfg.notices.push_back("HOST.INI cannot be read: " + BoundedReadReason(r, kMaxHostIniBytes));
    return;
  }
  if (r.status == BoundedReadStatus::kTooLarge) {
    cfg.notices.push_back("HOST.INI: only its first " + std::to_string(kMaxHostIniBytes) + " bytes are read");
  }
  ParseHostConfig(cfg, text, DirectoryOf(path));
}

void ParseHostConfig(HostConfig& cfg, std::string_view text, const std::string& base_dir) {
  Parser parser{cfg, base_dir};
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    parser.Line(line);
  }
}

int DriveOfPath(std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return -1;
  char c = dos_path[0];
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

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
    return p.empty() ? p : in_current(p);
  }

  // The rest of the path, component by component, never above the drive.
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&]() {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : dos_path.substr(current_drive_root ? 0 : 2)) {
    if (c == '\\' || c == '/') {
      flush();
    } else {
      part += c;
    }
  }
  flush();
  std::string rest;
  for (const std::string& p : parts) {
    if (!rest.empty()) rest += '/';
    rest += p;
  }
  if (current_drive_root) return join(current_dir, rest);
  const std::string& dir = cfg.drives[static_cast<size_t>(drive)];
  std::string base = dir.empty() ? std::string(current_dir) : in_current(dir);
  return join(base, rest);
}
