/*
 * Turns VIRTUAL.* lines into the virtual repeater's settings and describes the result in words. A
 * key is looked up in kKeyRules, and its kind tells Take how to check the value and where to store
 * it. The same path runs twice for a line: once into a scratch copy while the file is read, for
 * the notice, and later into the real settings, where the notice is dropped. A bad value never
 * reaches a field, so applying the lines again is harmless.
 */
#include "repeater/virtual_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/ascii_text.h"
#include "platform/virtual_line_name.h"

namespace {

// How a key's value is checked and which field it goes to.
enum class ValueKind : uint8_t { kPath, kChance, kDelay, kOnOff, kBusy, kSeed };

struct KeyRule {
  std::string_view key;  // upper case
  ValueKind kind;
  int index;  // which chance for kChance
};

// The index of the three chances must match the order of the fields array in Take: noise, drop,
// bad check.
constexpr KeyRule kKeyRules[] = {
    {"VIRTUAL.MEMORY", ValueKind::kPath, 0},
    {"VIRTUAL.NOISE", ValueKind::kChance, 0},
    {"VIRTUAL.DROP", ValueKind::kChance, 1},
    {"VIRTUAL.BADCHECK", ValueKind::kChance, 2},
    {"VIRTUAL.REPLY_DELAY_MS", ValueKind::kDelay, 0},
    {"VIRTUAL.POWER", ValueKind::kOnOff, 0},
    {"VIRTUAL.BUSY", ValueKind::kBusy, 0},
    {"VIRTUAL.SEED", ValueKind::kSeed, 0},
};

struct BusyWord {
  std::string_view name;  // upper case
  VirtualBusy busy;
};

constexpr BusyWord kBusyWords[] = {
    {"FREE", VirtualBusy::kFree},
    {"STUCK", VirtualBusy::kStuck},
    {"AFTER-WRITE", VirtualBusy::kAfterWrite},
};

bool ParseChance(const std::string& text, double& out) {
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // strtod accepts "nan", which would pass both range comparisons below, so it is refused here.
  // Empty text and trailing characters such as in "0.5x" are refused too.
  if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  if (v < 0 || v > 1) return false;
  out = v;
  return true;
}

bool ParseWhole(const std::string& text, unsigned long long max, unsigned long long& out) {
  if (text.empty()) return false;
  // strtoull would take blanks and signs and turn "-1" into a huge number, so only digits get
  // through.
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  // errno catches numbers too long for the type, max those too large for the setting.
  if (errno != 0 || v > max) return false;
  out = v;
  return true;
}

// The value of the rule's key into v; the notice when it is bad.
std::string Take(VirtualSettings& v, const KeyRule& rule, const std::string& value) {
  const std::string key(rule.key);
  // Only the on/off and busy words are compared in upper case; a file name keeps its case.
  const std::string up = Upper(value);
  switch (rule.kind) {
    case ValueKind::kPath:
      v.memory_file = value;
      return {};
    case ValueKind::kChance: {
      double chance = 0;
      if (!ParseChance(value, chance)) return key + " not 0 to 1, ignored";
      double* fields[] = {&v.noise, &v.drop, &v.bad_check};
      *fields[rule.index] = chance;
      return {};
    }
    case ValueKind::kDelay: {
      unsigned long long ms = 0;
      if (!ParseWhole(value, kMaxReplyDelayMs, ms))
        return key + " not 0 to " + std::to_string(kMaxReplyDelayMs) + ", ignored";
      // The value is at most kMaxReplyDelayMs, 10000, so it fits an int.
      v.reply_delay_ms = static_cast<int>(ms);
      return {};
    }
    case ValueKind::kOnOff:
      if (up != "ON" && up != "OFF") return key + " not on or off, ignored";
      v.power = up == "ON";
      return {};
    case ValueKind::kBusy:
      for (const BusyWord& w : kBusyWords) {
        if (up == w.name) {
          v.busy = w.busy;
          return {};
        }
      }
      return key + " not free, stuck or after-write";
    case ValueKind::kSeed: {
      unsigned long long seed = 0;
      if (!ParseWhole(value, UINT32_MAX, seed)) return key + " not a whole number, ignored";
      v.seed = static_cast<uint32_t>(seed);
      return {};
    }
  }
  // Each kind above returns on its own; this line only gives the function a result after the
  // switch.
  return {};
}

}  // namespace

std::optional<std::string> ReadVirtualSetting(VirtualSettings& v, const HostIniSetting& setting) {
  for (const KeyRule& rule : kKeyRules) {
    // The comparison is exact, so the key must arrive in upper case as in the table.
    if (setting.key == rule.key) return Take(v, rule, setting.value);
  }
  return std::nullopt;
}

std::optional<std::string> CheckVirtualSetting(const HostIniSetting& setting) {
  VirtualSettings scratch;
  return ReadVirtualSetting(scratch, setting);
}

void TakeVirtualSettings(VirtualSettings& v, const std::vector<HostIniSetting>& lines) {
  // The returned notice is dropped, and a later line overwrites an earlier one of the same key.
  for (const HostIniSetting& line : lines) ReadVirtualSetting(v, line);
}

VirtualSettings HostIniVirtualSettings(const HostConfig& host) {
  VirtualSettings v;
  TakeVirtualSettings(v, host.other_settings);
  return v;
}

std::string DescribeVirtualLine(const HostConfig& host, const std::string& line) {
  const VirtualSettings v = HostIniVirtualSettings(host);
  VirtualLineName name;
  ParseVirtualLine(line, name);
  std::string out = "the virtual repeater";
  // Unit 0 is the plain repeater and -1 a unit out of range; neither is put in the text.
  if (name.unit > 0) out += " unit " + std::to_string(name.unit);
  if (!v.power) out += ", powered off";
  if (v.busy == VirtualBusy::kStuck) out += ", busy line stuck";
  if (v.busy == VirtualBusy::kAfterWrite) out += ", busy after every write";
  // std::to_string prints six decimals, so 0.5 reads "noise 0.500000".
  if (v.noise > 0) out += ", noise " + std::to_string(v.noise);
  if (v.drop > 0) out += ", drops " + std::to_string(v.drop);
  if (v.bad_check > 0) out += ", bad checks " + std::to_string(v.bad_check);
  // The unit's number goes into the file name, so rep.mem with unit 2 is shown as rep-2.mem.
  const std::string memory = UnitMemoryFile(v.memory_file, name.unit);
  out += memory.empty() ? ", factory memory each run" : ", memory in " + memory;
  return out;
}
