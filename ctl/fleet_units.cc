/*
 * Turns the devices named by the options and by a list file into the numbered units of a fleet
 * run, and refuses the whole set when two of them would clash. FleetUnits gathers the names, with
 * ParseDeviceList adding those of the file, then gives each unit its number, word and identity and
 * checks the last two for duplicates. UnitName puts the number and the word into a pattern, so it
 * needs a unit whose n and word are already set.
 */
#include "ctl/fleet_units.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>

#include "ctl/ctl_files.h"
#include "ctl/ctl_verbs.h"
#include "platform/ascii_text.h"
#include "serial/serial_port.h"

namespace {

constexpr std::string_view kDeviceField = "{device}";
constexpr std::string_view kNumberField = "{n}";

// Plain ASCII ranges, so each byte of a multi-byte character counts as unfit and becomes its own
// "_" in DeviceWord.
bool SafeByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

// "#" at the start or after a blank begins a comment, as in HOST.INI, so
// that "virtual#3" stays a name.
std::string WithoutComment(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    // "virtual#3" has an "l" before its "#" and is kept whole; "virtual#3 # spare" is cut at the
    // second "#", which leaves a trailing blank for the caller to trim.
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
      return std::string(line.substr(0, i));
  }
  return std::string(line);
}

// Only {device} matters here: {n} differs for every unit, while two devices can share one word.
bool UsesDeviceWord(const CtlOptions& opt, const std::string& trace) {
  auto uses = [](std::string_view name) {
    return name.find(kDeviceField) != std::string_view::npos;
  };
  for (const std::string& f : opt.files) {
    if (uses(f)) return true;
  }
  return uses(opt.output) || uses(trace);
}

}  // namespace

std::string DeviceWord(std::string_view device) {
  VirtualLineName name;
  if (ParseVirtualLine(device, name)) {
    std::string word = "virtual";
    for (char c : name.model) word += SafeByte(c) ? c : '_';
    // The model was added straight after the 7 letters of "virtual", so the dash goes in at 7:
    // "virtualftdi" becomes "virtual-ftdi".
    if (!name.model.empty()) word.insert(7, "-");
    if (name.unit > 0) word += "-" + std::to_string(name.unit);
    return word;
  }
  std::string_view path = device;
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string_view last = path;
  if (const size_t slash = path.rfind('/'); slash != std::string_view::npos) {
    last = path.substr(slash + 1);
    // A number alone says little: /dev/pts/3 is pts-3.
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
      std::string_view folder = path.substr(0, slash);
      folder =
          folder.substr(folder.rfind('/') == std::string_view::npos ? 0 : folder.rfind('/') + 1);
      // Steps back over the folder so that last still ends at the path's end: for /dev/pts/3 the
      // slash is at 8 and the folder is 3 long, so last starts at 5 as "pts/3", and the loop below
      // turns its "/" into "-".
      if (!folder.empty()) last = path.substr(slash - folder.size());
    }
  }
  std::string word;
  for (char c : last) word += c == '/' ? '-' : SafeByte(c) ? c : '_';
  if (!word.empty() && word[0] == '.') word[0] = '_';
  // "/" loses its only character above and would leave an empty word, hence the fixed one.
  return word.empty() ? std::string("device") : word;
}

// The model is left out, so virtual#2 and virtual:ftdi#2 get the same identity.
std::string UnitIdentity(const std::string& device) {
  VirtualLineName name;
  if (ParseVirtualLine(device, name))
    return name.unit > 0 ? "virtual#" + std::to_string(name.unit) : std::string("virtual");
  char real[PATH_MAX];
  if (::realpath(device.c_str(), real) != nullptr) return real;
  // A path that cannot be resolved, such as a device not plugged in, still gets an absolute name,
  // so that the same spelling given twice is noticed.
  if (!device.empty() && device[0] == '/') return device;
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + device : device;
}

// Appends to out and leaves what is there; on failure the units of the earlier lines stay in it.
bool ParseDeviceList(std::string_view list_name, std::string_view text, std::vector<FleetUnit>& out,
                     std::string& why) {
  int line_number = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Counted before blank and comment lines are skipped, so that named_by gives the line an
    // editor shows.
    ++line_number;
    const std::string device(Trim(WithoutComment(line), " \t\r"));
    if (device.empty()) continue;
    for (char c : device) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        why = std::string(list_name) + " line " + std::to_string(line_number) +
              ": a device name with a control character";
        return false;
      }
    }
    FleetUnit u;
    u.device = device;
    u.named_by = std::string(list_name) + " line " + std::to_string(line_number);
    out.push_back(std::move(u));
  }
  return true;
}

bool HasUnitPattern(std::string_view name) {
  return name.find(kDeviceField) != std::string_view::npos ||
         name.find(kNumberField) != std::string_view::npos;
}

// Goes through the pattern once and never looks again at what it put in; braces that form neither
// field are copied as they stand.
std::string UnitName(std::string_view pattern, const FleetUnit& unit) {
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    if (pattern.substr(i, kDeviceField.size()) == kDeviceField) {
      out += unit.word;
      i += kDeviceField.size();
    } else if (pattern.substr(i, kNumberField.size()) == kNumberField) {
      out += std::to_string(unit.n);
      i += kNumberField.size();
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

std::vector<std::string> UnitNames(std::span<const std::string> patterns, const FleetUnit& unit) {
  std::vector<std::string> out;
  for (const std::string& p : patterns) out.push_back(UnitName(p, unit));
  return out;
}

bool FleetUnits(Ctl& ctl, std::vector<FleetUnit>& out) {
  out.clear();
  for (const std::string& d : ctl.opt.devices) {
    FleetUnit u;
    u.device = d;
    u.named_by = "--device " + d;
    out.push_back(std::move(u));
  }
  if (!ctl.opt.devices_file.empty()) {
    std::string text;
    std::string why;
    if (!ReadWholeFile(CommandLineFiles(ctl), ctl.opt.devices_file, text, why) ||
        !ParseDeviceList(ctl.opt.devices_file, text, out, why)) {
      CtlFail(ctl, kExitUsage, "--devices " + ctl.opt.devices_file + ": " + why);
      return false;
    }
  }
  if (out.empty()) {
    CtlFail(ctl, kExitUsage, "--devices " + ctl.opt.devices_file + ": names no device");
    return false;
  }
  // Both maps point into out, which is complete by now: adding a unit after this could move the
  // elements and leave the pointers dangling.
  std::map<std::string, const FleetUnit*> by_identity;
  std::map<std::string, const FleetUnit*> by_word;
  const bool words_used = UsesDeviceWord(ctl.opt, ctl.host.trace_file);
  for (size_t i = 0; i < out.size(); ++i) {
    FleetUnit& u = out[i];
    u.n = static_cast<int>(i + 1);
    u.word = DeviceWord(u.device);
    u.identity = UnitIdentity(u.device);
    auto [same, fresh] = by_identity.emplace(u.identity, &u);
    if (!fresh) {
      CtlFail(ctl, kExitUsage,
              same->second->named_by + " and " + u.named_by + " are one device (" + u.identity +
                  "); nothing was started");
      return false;
    }
    auto [word, fresh_word] = by_word.emplace(u.word, &u);
    // Sharing a word does no harm until a file name is made from it; a/ttyUSB0 and b/ttyUSB0 may
    // run together as long as no name holds {device}.
    if (!fresh_word && words_used) {
      CtlFail(ctl, kExitUsage,
              word->second->named_by + " and " + u.named_by + " are both {device} " + u.word +
                  "; use {n} in the names instead; nothing was started");
      return false;
    }
  }
  return true;
}
