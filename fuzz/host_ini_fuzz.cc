// HOST.INI as any text: parsing never fails or reads past the text, every
// value taken lies in its range, and a DOS path with a drive letter never
// leads out of that drive's directory, whatever the path and the drives.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/host_config.h"
#include "repeater/virtual_settings.h"

namespace {

// No "." or ".." component in path, which is relative to a base.
bool StaysBelow(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

// The host path lies in base itself or below it.
bool Confined(const std::string& host, const std::string& base) {
  std::string prefix = base;
  if (prefix.empty() || prefix == ".") {
    return !host.empty() && host.front() != '/' && (host == "." || StaysBelow(host));
  }
  if (host == prefix) return true;
  if (prefix.back() != '/') prefix += '/';
  if (host.compare(0, prefix.size(), prefix) != 0) return false;
  return StaysBelow(std::string_view(host).substr(prefix.size()));
}

void CheckConfinement(const HostConfig& cfg, std::string_view dos_path) {
  const std::string current = "/cur/dir";
  int drive = DriveOfPath(dos_path);
  bool root_of_current = drive < 0 && !dos_path.empty() && dos_path.front() == '\\';
  if (drive < 0 && !root_of_current) return;  // a host path as it stands
  std::string host = HostPathOf(cfg, dos_path, current);
  std::string base = current;
  if (drive >= 0) {
    const std::string& dir = cfg.drives[static_cast<size_t>(drive)];
    if (!dir.empty()) base = dir.front() == '/' ? dir : current + "/" + dir;
  }
  FuzzCheck(Confined(host, base), "a DOS path leads out of its drive: " + std::string(dos_path) +
                                      " -> " + host + " (drive directory " + base + ")");
}

}  // namespace

// HOST.INI one byte past what the programs read of it.
FUZZ_INPUT_LIMIT(kMaxHostIniBytes + 1)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  HostConfig cfg;
  ParseHostConfig(cfg, text, FuzzScratchDir(), CheckVirtualSetting);

  const VirtualSettings v = HostIniVirtualSettings(cfg);
  for (double chance : {v.noise, v.drop, v.bad_check}) {
    FuzzCheck(chance >= 0 && chance <= 1, "a chance outside 0 to 1");
  }
  FuzzCheck(v.reply_delay_ms >= 0 && v.reply_delay_ms <= kMaxReplyDelayMs, "reply delay out of range");
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  FuzzCheck(cfg.notices.size() <= lines, "more notices than lines");

  // Every line of the input, and every value the file gave, as a DOS path
  // on each drive the file set and on the current drive.
  std::vector<std::string> paths;
  size_t start = 0;
  for (int n = 0; n < 16 && start <= text.size(); ++n) {
    size_t nl = text.find('\n', start);
    paths.emplace_back(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  for (const std::string& p : paths) {
    CheckConfinement(cfg, p);
    CheckConfinement(cfg, "\\" + p);
    for (char letter : {'A', 'C', 'z'}) CheckConfinement(cfg, std::string(1, letter) + ":" + p);
  }
  return 0;
}
