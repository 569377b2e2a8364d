/*
 * Builds the contents of HOST.INI and INSTALL.DTA as strings, without touching a file. For a new
 * folder the values come straight from the options, defaults included. For an old one the merge
 * functions start from the old contents and lay over them only what the command line named, so a
 * default never replaces a setting already there. The option checks must have run first, since
 * encoding a record here reports no text that is too long.
 */
#include "installer/installer_contents.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "files/install_file.h"
#include "installer/installer_texts.h"
#include "platform/host_ini_line.h"

#ifndef RPT_VERSION
// Has to be a string literal, since HostIni joins it to its neighbours at compile time.
#define RPT_VERSION "unknown"
#endif

namespace {

struct IniOption {
  std::string_view option;
  std::string_view key;
};
// The --drive option has no row, because its key depends on the letter given; IniKeyOfOption cuts
// that key out of the option's own text.
constexpr IniOption kIniOptions[] = {
    {"--com1", "COM1"},
    {"--com2", "COM2"},
    {"--trace", "TRACE"},
    {"--virtual-memory", "VIRTUAL.MEMORY"},
    {"--history", "HISTORY"},
    {"--verify", "VERIFY"},
    {"--keys", "KEYS"},
    {"--backup", "BACKUP"},
    {"--frames", "FRAMES"},
};
constexpr std::string_view kDriveOption = "--drive ";

// The HOST.INI settings the options name, as KEY and value.
std::vector<std::pair<std::string, std::string>> NamedIniSettings(const InstallerOptions& o) {
  // An option listed here needs its row in kIniOptions too; without one IniKeyOfOption hands back
  // the option's name, and "--com1" itself would become the key.
  const std::pair<std::string_view, const std::string*> settings[] = {
      {"--com1", &o.com1},       {"--com2", &o.com2},       {"--trace", &o.trace},
      {"--virtual-memory", &o.virtual_memory}, {"--history", &o.history}, {"--verify", &o.verify},
      {"--keys", &o.keys},       {"--backup", &o.backup},   {"--frames", &o.frames},
  };
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [option, value] : settings) {
    if (Named(o, option)) out.emplace_back(IniKeyOfOption(option), *value);
  }
  // Drives need no Named test: the list starts empty and holds just those given. A pair of 'D' and
  // "/srv/d" becomes the key "D:" with that value.
  for (const auto& d : o.drives) out.emplace_back(std::string(1, d.first) + ":", d.second);
  return out;
}

// The key of a HOST.INI line as the programs read it, upper case; empty for
// a comment, a blank line or a line without "=".
std::string IniKeyOf(std::string_view line) { return Upper(SplitHostIniLine(line).key); }

std::string EncodeInstall(const InstallRecord& rec) {
  InstallBytes bytes{};
  bool fits = EncodeInstallRecord(rec, bytes);
  (void)fits;  // the lengths were checked with the options or read from a record
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::string IniKeyOfOption(std::string_view option) {
  if (option.rfind(kDriveOption, 0) == 0) return std::string(option.substr(kDriveOption.size()));
  for (const IniOption& o : kIniOptions) {
    if (o.option == option) return std::string(o.key);
  }
  return std::string(option);
}

std::string HostIni(const InstallerOptions& o) {
  std::string s =
      "# HOST.INI, written by rptinst " RPT_VERSION ": what stands for the PC's COM\n"
      "# ports and drives on this computer. One KEY = VALUE a line; keys are\n"
      "# case-insensitive; \"#\" at the start or after a blank begins a comment.\n";
  auto put = [&s](std::string_view key, const std::string& value) {
    s += HostIniLineText(key, value) + "\n";
  };
  // COM1, COM2, HISTORY, VERIFY and BACKUP get a line in a new file whatever was named; the
  // settings tested for emptiness get one only when they have a value.
  put("COM1", o.com1);
  put("COM2", o.com2);
  for (const auto& d : o.drives) put(std::string(1, d.first) + ":", d.second);
  if (!o.trace.empty()) put("TRACE", o.trace);
  if (!o.virtual_memory.empty()) put("VIRTUAL.MEMORY", o.virtual_memory);
  put("HISTORY", o.history);
  put("VERIFY", o.verify);
  put("BACKUP", o.backup);
  if (!o.keys.empty()) put("KEYS", o.keys);
  if (!o.frames.empty()) put("FRAMES", o.frames);
  return s;
}

bool Named(const InstallerOptions& o, std::string_view option) {
  for (const std::string& n : o.named) {
    if (n == option) return true;
  }
  return false;
}

std::string MergeHostIni(const std::string& old, const InstallerOptions& o) {
  std::vector<std::pair<std::string, std::string>> settings = NamedIniSettings(o);
  std::vector<bool> placed(settings.size(), false);
  std::string out;
  size_t pos = 0;
  while (pos < old.size()) {
    size_t nl = old.find('\n', pos);
    // The line is taken without its "\n" but with a "\r" if it has one. For "COM1 = a\r\nX" the
    // first round finds nl at 9 and goes on at 10; the second finds no "\n", takes "X" and ends
    // the loop.
    std::string line = old.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? old.size() : nl + 1;
    const bool cr = !line.empty() && line.back() == '\r';
    // The "\r" is left out before the key is looked for. The key is a string of its own, so line
    // can be overwritten below.
    const std::string key = IniKeyOf(cr ? std::string_view(line).substr(0, line.size() - 1) : line);
    for (size_t i = 0; i < settings.size() && !key.empty(); ++i) {
      if (settings[i].first != key) continue;
      // The line is built anew from key and value, and the "\r" is put back so that it keeps its
      // line ending.
      line = HostIniLineText(settings[i].first, settings[i].second) + (cr ? "\r" : "");
      placed[i] = true;
    }
    out += line;
    if (nl != std::string::npos) out += '\n';
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  for (size_t i = 0; i < settings.size(); ++i) {
    // A setting that matched no old line is added here, in the order of NamedIniSettings: options
    // first, then drives.
    if (!placed[i]) out += HostIniLineText(settings[i].first, settings[i].second) + "\n";
  }
  return out;
}

std::string InstallDta(const InstallerOptions& o) {
  InstallRecord rec;
  rec.port_word = o.port_word;
  rec.data_directory = o.data_directory;
  rec.program_directory = o.program_directory;
  return EncodeInstall(rec);
}

std::optional<std::string> MergeInstallDta(const std::string& old, const InstallerOptions& o) {
  // The size has to be tested before the copy, which has no bound of its own.
  if (old.size() != kInstallRecordSize) return std::nullopt;
  InstallBytes bytes{};
  std::copy(old.begin(), old.end(), bytes.begin());
  InstallRecord rec = DecodeInstallRecord(bytes);
  if (Named(o, "--port")) {
    // Only the bits of kPortWordCom2 are taken from the option; the other bits of the old port
    // word stay.
    rec.port_word = static_cast<uint16_t>((rec.port_word & ~kPortWordCom2) |
                                          (o.port_word & kPortWordCom2));
  }
  if (Named(o, "--data-dir")) rec.data_directory = o.data_directory;
  if (Named(o, "--program-dir")) rec.program_directory = o.program_directory;
  std::string merged = EncodeInstall(rec);
  // Bytes past the texts that this record does not carry stay as they were.
  return merged == EncodeInstall(DecodeInstallRecord(bytes)) ? old : merged;
}
