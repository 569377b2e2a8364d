#include "installer/installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "files/install_file.h"
#include "platform/ascii_text.h"
#include "platform/bounded_read.h"
#include "platform/cli_help_exit.h"
#include "platform/files.h"
#include "platform/host_config.h"
#include "platform/safe_file.h"
#include "serial/serial_port.h"
#include "platform/text_wrap.h"
#include "platform/visible_text.h"

#ifndef RPT_VERSION
#define RPT_VERSION "unknown"
#endif
// The installed data folder, seen from the folder of the installed rptinst.
#ifndef RPT_DATA_DIR_FROM_BIN
#define RPT_DATA_DIR_FROM_BIN "../share/rptsuite"
#endif

namespace {


// Longest data directory that leaves room for "\NAME.UDT" in the programs'
// 79-character archive paths.
constexpr size_t kRoomyDataDirectory = 79 - 13;

constexpr const char* kAbout =
    "Lays out FOLDER for rptprog and rptalign: writes INSTALL.DTA (serial port,\n"
    "data directory, program directory) and HOST.INI (what stands for the COM\n"
    "ports and drives on this computer), and copies the help file ZN4HELP.DTA.\n"
    "The programs read these files from the folder they are started in.";

constexpr const char* kFooter =
    "Defaults: --port COM1, --data-dir C: (the archive directory as the programs\n"
    "show it, with its drive, no trailing backslash), --program-dir C:\\QVNL\\LUMENAR\n"
    "(each directory at most 255 characters), --com1 /dev/ttyS0, --com2 /dev/ttyS1,\n"
    "no trace, the virtual repeater's factory memory each run, --history history\n"
    "(a folder that keeps every codeplug read and programmed and the alignment\n"
    "log; off keeps none), --verify on (read the codeplug back after programming),\n"
    "--backup on (rptprog reads the repeater into the history before programming\n"
    "a codeplug it did not read there), --keys off (the function keys alone;\n"
    "--keys=esc-digit lets Esc and then a digit stand for F1 to F10 where the\n"
    "terminal keeps F1 or F10 for itself), no --frames (whole frames on a device\n"
    "or an adapter model, paced on virtual), and the ZN4HELP.DTA beside the\n"
    "rptinst executable, else the installed one (" RPT_DATA_DIR_FROM_BIN " from\n"
    "there). --drive may be given for several drives; a relative HOSTDIR is taken\n"
    "from FOLDER, and drives not given stand for FOLDER.\n"
    "\n"
    "A DEVICE is a serial device such as /dev/ttyUSB0, virtual (the virtual\n"
    "repeater), or virtual:KIND (the virtual repeater behind a modelled USB\n"
    "adapter: KIND is ideal, ftdi, ftdi-16ms, cp210x, pl2303, ch341 or cdc-acm).\n"
    "A device that is not there yet is written all the same, with a warning.\n"
    "\n"
    "Run again on a folder laid out before, rptinst changes only the settings\n"
    "the options name: every other setting of INSTALL.DTA and HOST.INI stays, and\n"
    "so does every line of HOST.INI it does not know. A file that changes is kept\n"
    "as NAME.BAK; one that would not change is left alone, so running rptinst\n"
    "twice with the same options changes nothing. A help file that differs stops\n"
    "rptinst before it writes anything, unless --force is given. A data directory\n"
    "on a drive (C:\\DATA) is made inside that drive's folder when it is missing.\n"
    "Exit status: 0 when FOLDER is laid out, 2 on any error.";

enum class OutputState { kNew, kUnchanged, kDiffers };

// One file that the run writes: its name in FOLDER and its whole content.
struct Output {
  std::string name;
  std::string content;
  OutputState state = OutputState::kNew;
};

// Everything rptinst says goes through these: a name or a value from the
// command line or a file is shown visibly, never sent as a control, and
// every line fits the terminal.
void Say(std::FILE* to, const std::string& text) {
  std::fprintf(to, "%s\n", WrapText(VisibleText(text)).c_str());
}

void Error(const std::string& message) { Say(stderr, "rptinst: " + message); }

void Warn(const std::string& message) { Say(stderr, "rptinst: warning: " + message); }

// The first control character of s, as a refusal quotes it; empty when
// there is none.
std::string ControlIn(std::string_view s) {
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return "holds the control character " + VisibleText({&c, 1});
  }
  return {};
}

// The HOST.INI key an option sets: "--com1" COM1, "--drive C:" C:.
struct IniOption {
  std::string_view option;
  std::string_view key;
};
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

std::string IniKeyOfOption(std::string_view option) {
  if (option.rfind(kDriveOption, 0) == 0) return std::string(option.substr(kDriveOption.size()));
  for (const IniOption& o : kIniOptions) {
    if (o.option == option) return std::string(o.key);
  }
  return std::string(option);
}

// A directory text of INSTALL.DTA: it must fit its field and be typeable.
bool CheckRecordText(std::string_view option, std::string_view value) {
  if (value.size() > kInstallMaxText) {
    Error(std::string(option) + " is " + std::to_string(value.size()) +
          " characters long; INSTALL.DTA holds at most " + std::to_string(kInstallMaxText));
    return false;
  }
  if (std::string why = ControlIn(value); !why.empty()) {
    Error(std::string(option) + " " + why);
    return false;
  }
  return true;
}

// A HOST.INI value must read back as written: one line, no blanks at its
// ends, and no "#" where it would start a comment.
bool CheckIniValue(std::string_view option, std::string_view value) {
  std::string why;
  const std::string line_start = IniKeyOfOption(option) + " = ";
  if (value.empty()) {
    why = "is empty";
  } else if (!ControlIn(value).empty()) {
    why = ControlIn(value);
  } else if (line_start.size() + value.size() > kMaxHostIniLine) {
    // The programs ignore a longer line, value and all.
    Error(std::string(option) + ": a HOST.INI line of " +
          std::to_string(line_start.size() + value.size()) + " characters; " +
          std::to_string(kMaxHostIniLine) + " at most");
    return false;
  } else if (value.front() == ' ' || value.back() == ' ' || value.front() == '\t' ||
             value.back() == '\t') {
    why = "begins or ends with a blank";
  } else if (value.front() == '#' || value.find(" #") != std::string_view::npos ||
             value.find("\t#") != std::string_view::npos) {
    why = "has a \"#\" that HOST.INI would read as a comment";
  }
  if (why.empty()) return true;
  Error(std::string(option) + " \"" + std::string(value) + "\" " + why +
        "; HOST.INI cannot hold it");
  return false;
}

std::string ExecutableDirectory() {
  std::string path(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return ".";
  path.resize(static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A build tree has the help file beside the programs; an installation has it
// in its data folder, found from the executable so that a moved or staged
// installation finds its own.
std::string DefaultHelpFile() {
  const std::string dir = ExecutableDirectory();
  std::string beside = dir + "/ZN4HELP.DTA";
  struct stat st {};
  if (::stat(beside.c_str(), &st) == 0) return beside;
  return (std::filesystem::path(dir) / RPT_DATA_DIR_FROM_BIN / "ZN4HELP.DTA")
      .lexically_normal()
      .string();
}

std::string HostIni(const InstallerOptions& o) {
  std::string s =
      "# HOST.INI, written by rptinst " RPT_VERSION ": what stands for the PC's COM\n"
      "# ports and drives on this computer. One KEY = VALUE a line; keys are\n"
      "# case-insensitive; \"#\" at the start or after a blank begins a comment.\n";
  s += "COM1 = " + o.com1 + "\n";
  s += "COM2 = " + o.com2 + "\n";
  for (const auto& d : o.drives) s += std::string(1, d.first) + ": = " + d.second + "\n";
  if (!o.trace.empty()) s += "TRACE = " + o.trace + "\n";
  if (!o.virtual_memory.empty()) s += "VIRTUAL.MEMORY = " + o.virtual_memory + "\n";
  s += "HISTORY = " + o.history + "\n";
  s += "VERIFY = " + o.verify + "\n";
  s += "BACKUP = " + o.backup + "\n";
  if (!o.keys.empty()) s += "KEYS = " + o.keys + "\n";
  if (!o.frames.empty()) s += "FRAMES = " + o.frames + "\n";
  return s;
}

bool Named(const InstallerOptions& o, std::string_view option) {
  for (const std::string& n : o.named) {
    if (n == option) return true;
  }
  return false;
}

// The HOST.INI settings the options name, as KEY and value.
std::vector<std::pair<std::string, std::string>> NamedIniSettings(const InstallerOptions& o) {
  const std::pair<std::string_view, const std::string*> settings[] = {
      {"--com1", &o.com1},       {"--com2", &o.com2},       {"--trace", &o.trace},
      {"--virtual-memory", &o.virtual_memory}, {"--history", &o.history}, {"--verify", &o.verify},
      {"--keys", &o.keys},       {"--backup", &o.backup},   {"--frames", &o.frames},
  };
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [option, value] : settings) {
    if (Named(o, option)) out.emplace_back(IniKeyOfOption(option), *value);
  }
  for (const auto& d : o.drives) out.emplace_back(std::string(1, d.first) + ":", d.second);
  return out;
}

// The key of a HOST.INI line as the programs read it, upper case; empty for
// a comment, a blank line or a line without "=".
std::string IniKeyOf(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      line = line.substr(0, i);
      break;
    }
  }
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return "";
  std::string_view key = line.substr(0, eq);
  while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
  return Upper(key);
}

// An existing HOST.INI with the named settings changed where they stand
// (every line of such a key takes the new value) and those it lacked added
// at its end. Every other line stays as it was, byte for byte.
std::string MergeHostIni(const std::string& old, const InstallerOptions& o) {
  std::vector<std::pair<std::string, std::string>> settings = NamedIniSettings(o);
  std::vector<bool> placed(settings.size(), false);
  std::string out;
  size_t pos = 0;
  while (pos < old.size()) {
    size_t nl = old.find('\n', pos);
    std::string line = old.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? old.size() : nl + 1;
    const bool cr = !line.empty() && line.back() == '\r';
    const std::string key = IniKeyOf(cr ? std::string_view(line).substr(0, line.size() - 1) : line);
    for (size_t i = 0; i < settings.size() && !key.empty(); ++i) {
      if (settings[i].first != key) continue;
      line = settings[i].first + " = " + settings[i].second + (cr ? "\r" : "");
      placed[i] = true;
    }
    out += line;
    if (nl != std::string::npos) out += '\n';
  }
  if (!out.empty() && out.back() != '\n') out += '\n';
  for (size_t i = 0; i < settings.size(); ++i) {
    if (!placed[i]) out += settings[i].first + " = " + settings[i].second + "\n";
  }
  return out;
}

// A help file larger than the programs would ever read is no help file.
constexpr size_t kMaxHelpFileBytes = kMaxTextFile;

std::string Reason(int err) { return std::strerror(err); }

// Writes content to path through the safe file write, with the temporary
// beside it; with backup, the file that stood there is kept as path.BAK. False
// after a message.
bool ReplaceFile(const std::string& path, const std::string& content, bool backup) {
  SafeWrite w;
  w.target = path;
  w.temp = path + ".tmp-XXXXXX";
  w.unique_temp = true;
  auto bytes = std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size());
  if (!PrepareSafeWrite(w, bytes)) {
    if (w.failed == SafeWriteStep::kCreate) {
      Error("cannot create a file beside " + path + ": " + Reason(w.error));
    } else {
      Error("cannot write " + path + ": " + SafeWriteReason(w));
    }
    return false;
  }
  if (backup) {
    std::string bak = path + ".BAK";
    if ((::unlink(bak.c_str()) != 0 && errno != ENOENT) || ::link(path.c_str(), bak.c_str()) != 0) {
      int err = errno;
      AbandonSafeWrite(w);
      Error("cannot keep the old " + path + " as " + bak + ": " + Reason(err));
      return false;
    }
  }
  if (!CommitSafeWrite(w)) {
    Error("cannot put " + path + " in place: " + Reason(w.error));
    return false;
  }
  return true;
}

std::string EncodeInstall(const InstallRecord& rec) {
  InstallBytes bytes{};
  bool fits = EncodeInstallRecord(rec, bytes);
  (void)fits;  // the lengths were checked with the options or read from a record
  return std::string(bytes.begin(), bytes.end());
}

std::string InstallDta(const InstallerOptions& o) {
  InstallRecord rec;
  rec.port_word = o.port_word;
  rec.data_directory = o.data_directory;
  rec.program_directory = o.program_directory;
  return EncodeInstall(rec);
}

// The existing record with what the options name changed; nullopt for a
// file that is no installation record.
std::optional<std::string> MergeInstallDta(const std::string& old, const InstallerOptions& o) {
  if (old.size() != kInstallRecordSize) return std::nullopt;
  InstallBytes bytes{};
  std::copy(old.begin(), old.end(), bytes.begin());
  InstallRecord rec = DecodeInstallRecord(bytes);
  if (Named(o, "--port")) {
    rec.port_word = static_cast<uint16_t>((rec.port_word & ~kPortWordCom2) |
                                          (o.port_word & kPortWordCom2));
  }
  if (Named(o, "--data-dir")) rec.data_directory = o.data_directory;
  if (Named(o, "--program-dir")) rec.program_directory = o.program_directory;
  std::string merged = EncodeInstall(rec);
  // Bytes past the texts that this record does not carry stay as they were.
  return merged == EncodeInstall(DecodeInstallRecord(bytes)) ? old : merged;
}

// Makes the data directory of a drive inside that drive's folder when it is
// missing, and says so; one without a drive, or on a drive whose folder is
// not there, is only warned about.
void MakeDataDirectory(const InstallerOptions& o, const std::string& data_directory) {
  HostConfig host;
  LoadHostConfig(host, o.folder + "/HOST.INI");
  std::string path = HostPathOf(host, data_directory, o.folder);
  if (path.empty()) path = o.folder;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      Warn("data directory " + data_directory + " (" + path + ") is not a directory");
    }
    return;
  }
  int drive = DriveOfPath(data_directory);
  std::string drive_dir = drive >= 0 ? HostPathOf(host, data_directory.substr(0, 2), o.folder) : "";
  if (drive < 0 || ::stat(drive_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Warn("data directory " + data_directory + " (" + path + ") does not exist");
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) {
    Warn("cannot make data directory " + data_directory + " (" + path + "): " + ec.message());
    return;
  }
  Say(stdout, "data directory " + data_directory + " made as " + path);
}

// A device named for a COM port that is not there yet is written all the
// same, since an adapter may be plugged in later, but said.
void WarnOfMissingDevices(const InstallerOptions& o) {
  const std::pair<const char*, const std::string*> ports[] = {{"--com1", &o.com1},
                                                              {"--com2", &o.com2}};
  for (size_t i = 0; i < std::size(ports); ++i) {
    std::string model;
    const std::string& device = *ports[i].second;
    if (!Named(o, ports[i].first) || IsVirtualLine(device, model)) continue;
    struct stat st {};
    if (::stat(device.c_str(), &st) == 0 || errno != ENOENT) continue;
    Warn("COM" + std::to_string(i + 1) + " = " + device +
         " does not exist yet; written all the same (plug the adapter in before the "
         "programs start)");
  }
}

// An option that takes one of a few words, in any case, kept in lower
// case. Any other value is refused, so that a folder after the option is
// never taken for its value.
CLI::Option* AddChoiceOption(CLI::App& app, const std::string& name, std::string& value,
                             const std::string& description,
                             std::vector<std::string> choices) {
  std::string text;
  std::string listed;
  for (size_t i = 0; i < choices.size(); ++i) {
    text += (i == 0 ? "" : "|") + choices[i];
    listed += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
  }
  CLI::Validator one_of(
      [choices, listed](std::string& v) -> std::string {
        for (const std::string& c : choices) {
          if (Upper(v) == Upper(c)) {
            v = c;
            return "";
          }
        }
        return listed + ", not \"" + v + "\"";
      },
      "");
  return app.add_option(name, value, description)->transform(one_of)->option_text(text);
}


}  // namespace

InstallerParse ParseInstallerOptions(int argc, char** argv, InstallerOptions& o) {
  std::string folder;
  std::string port;
  std::vector<std::string> drives;
  // "--data-dir=" gives an empty value, as it always has; CLI11 would take
  // the next word for it.
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) {
    std::string_view a = argv[i];
    if (i > 0 && a.size() > 3 && a.rfind("--", 0) == 0 && a.back() == '=') {
      words.emplace_back(a.substr(0, a.size() - 1));
      words.emplace_back();
    } else {
      words.emplace_back(a);
    }
  }
  std::vector<const char*> args;
  for (const std::string& w : words) args.push_back(w.c_str());
  CLI::App app(kAbout, "rptinst");
  app.get_formatter()->column_width(28);
  app.set_help_flag("-h,--help", "show this help and exit");
  app.set_version_flag("--version", std::string("rptinst ") + RPT_VERSION, "show the version and exit");
  const char* kInstall = "INSTALL.DTA";
  const char* kHostIni = "HOST.INI";
  app.add_option("--port", port, "serial port of the interface box")
      ->option_text("COM1|COM2")
      ->group(kInstall);
  app.add_option("--data-dir", o.data_directory, "archive directory, with its drive")
      ->option_text("C:\\DIR")
      ->group(kInstall);
  app.add_option("--program-dir", o.program_directory, "directory the programs are installed in")
      ->option_text("C:\\DIR")
      ->group(kInstall);
  app.add_option("--com1", o.com1, "serial device of COM1, virtual, or virtual:KIND")
      ->option_text("DEVICE")
      ->group(kHostIni);
  app.add_option("--com2", o.com2, "serial device of COM2, virtual, or virtual:KIND")
      ->option_text("DEVICE")
      ->group(kHostIni);
  app.add_option("--drive", drives, "host directory that stands for drive X")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->option_text("X:=HOSTDIR")
      ->group(kHostIni);
  app.add_option("--trace", o.trace, "file that receives the bus trace")
      ->option_text("FILE")
      ->group(kHostIni);
  app.add_option("--virtual-memory", o.virtual_memory, "file that keeps the virtual memory")
      ->option_text("FILE")
      ->group(kHostIni);
  app.add_option("--history", o.history, "folder that keeps the history, or off")
      ->option_text("DIR|off")
      ->group(kHostIni);
  AddChoiceOption(app, "--verify", o.verify, "read back after programming", {"on", "off"})
      ->group(kHostIni);
  AddChoiceOption(app, "--keys", o.keys, "Esc and a digit for F1 to F10, or off",
                  {"esc-digit", "off"})
      ->group(kHostIni);
  AddChoiceOption(app, "--backup", o.backup, "rptprog keeps what it programs over",
                  {"on", "off"})
      ->group(kHostIni);
  AddChoiceOption(app, "--frames", o.frames, "a frame in one write, or each byte after its echo",
                  {"whole", "paced"})
      ->group(kHostIni);
  app.add_option("--help-file", o.help_file, "the ZN4HELP.DTA to copy")
      ->option_text("PATH")
      ->group("Help file");
  app.add_flag("--force", o.force, "replace a help file that differs, keeping NAME.BAK")
      ->group("Other");
  app.add_option("FOLDER", folder, "the folder to lay out");
  app.footer(kFooter);
  try {
    app.parse(static_cast<int>(args.size()), args.data());
  } catch (const CLI::ParseError& e) {
    if (HelpExitTexts texts; TakeHelpExit(app, e, texts)) {
      std::fputs(texts.out.c_str(), stdout);
      return InstallerParse::kDone;
    }
    std::vector<std::string> extras = app.remaining();
    if (!extras.empty() && extras.front().rfind('-', 0) == 0) {
      Error("unknown option " + extras.front() + " (see rptinst --help)");
    } else if (!extras.empty()) {
      Error("only one FOLDER may be given (see rptinst --help)");
    } else {
      Error(std::string(e.what()) + " (see rptinst --help)");
    }
    return InstallerParse::kError;
  }
  for (const char* name : {"--port", "--data-dir", "--program-dir", "--com1", "--com2", "--trace",
                           "--virtual-memory", "--history", "--verify", "--keys", "--backup",
                           "--frames"}) {
    if (app.count(name) > 0) o.named.emplace_back(name);
  }
  if (!port.empty()) {
    std::string p = Upper(port);
    if (p != "COM1" && p != "COM2") {
      Error("--port must be COM1 or COM2, not \"" + port + "\"");
      return InstallerParse::kError;
    }
    o.port_word =
        p == "COM2" ? static_cast<uint16_t>(kDefaultPortWord | kPortWordCom2) : kDefaultPortWord;
  }
  for (const std::string& drive : drives) {
    int letter = DriveOfPath(drive);
    if (letter < 0 || drive.size() < 3 || drive[2] != '=') {
      Error("--drive wants X:=HOSTDIR with a drive letter X, not \"" + drive + "\"");
      return InstallerParse::kError;
    }
    char name = static_cast<char>('A' + letter);
    std::string dir = drive.substr(3);
    if (!CheckIniValue("--drive " + std::string(1, name) + ":", dir)) return InstallerParse::kError;
    bool replaced = false;
    for (auto& d : o.drives) {
      if (d.first == name) {
        d.second = dir;
        replaced = true;
      }
    }
    if (!replaced) o.drives.emplace_back(name, dir);
  }
  if (folder.empty()) {
    Error("no FOLDER given (see rptinst --help)");
    return InstallerParse::kError;
  }
  o.folder = folder;
  if (!o.data_directory.empty() && o.data_directory.back() == '\\') {
    Error("--data-dir \"" + o.data_directory +
          "\" ends in a backslash; give it without (C: for a drive's top)");
    return InstallerParse::kError;
  }
  if (!CheckIniValue("--history", o.history)) return InstallerParse::kError;
  if (!CheckRecordText("--data-dir", o.data_directory) ||
      !CheckRecordText("--program-dir", o.program_directory) ||
      !CheckIniValue("--com1", o.com1) || !CheckIniValue("--com2", o.com2) ||
      (!o.trace.empty() && !CheckIniValue("--trace", o.trace)) ||
      (!o.virtual_memory.empty() && !CheckIniValue("--virtual-memory", o.virtual_memory))) {
    return InstallerParse::kError;
  }
  if (o.help_file.empty()) o.help_file = DefaultHelpFile();
  return InstallerParse::kRun;
}

int RunInstaller(const InstallerOptions& o) {
  struct stat st {};
  if (::stat(o.folder.c_str(), &st) != 0) {
    Error("FOLDER " + o.folder + ": " + Reason(errno) + " (create it first)");
    return kExitError;
  }
  if (!S_ISDIR(st.st_mode)) {
    Error("FOLDER " + o.folder + " is not a directory");
    return kExitError;
  }
  std::string help;
  BoundedRead help_read = ReadBoundedFile(o.help_file, kMaxHelpFileBytes, help);
  if (help_read.status != BoundedReadStatus::kOk) {
    Error("cannot read the help file " + o.help_file + ": " +
          BoundedReadReason(help_read, kMaxHelpFileBytes) + " (give it with --help-file)");
    return kExitError;
  }
  std::vector<Output> outputs = {
      {"INSTALL.DTA", InstallDta(o)},
      {"HOST.INI", HostIni(o)},
      {"ZN4HELP.DTA", help},
  };

  // Every check first, so that a refusal leaves the folder as it was. The
  // settings files of a folder laid out before keep what the options do not
  // name, whatever rptinst wrote them.
  std::string data_directory = o.data_directory;
  for (Output& out : outputs) {
    std::string path = o.folder + "/" + out.name;
    // A settings file is read whole, to be merged; the help file no further
    // than the new content: a longer old one differs.
    const size_t limit = out.name == "HOST.INI"      ? kMaxHostIniBytes
                         : out.name == "INSTALL.DTA" ? kInstallRecordSize + 1
                                                     : out.content.size();
    std::string old;
    BoundedRead r = ReadBoundedFile(path, limit, old);
    if (r.status == BoundedReadStatus::kNotRegular || r.status == BoundedReadStatus::kFailed) {
      Error("cannot read the existing " + path + ": " + BoundedReadReason(r, out.content.size()));
      return kExitError;
    }
    const bool exists = r.status != BoundedReadStatus::kMissing;
    if (exists && out.name == "HOST.INI") out.content = MergeHostIni(old, o);
    if (exists && out.name == "INSTALL.DTA") {
      std::optional<std::string> merged = MergeInstallDta(old, o);
      if (!merged && !o.force) {
        Error(path + " is not an installation file; nothing was changed (--force writes a "
              "new one and keeps it as INSTALL.DTA.BAK)");
        return kExitError;
      }
      if (merged) out.content = *merged;
    }
    if (out.name == "INSTALL.DTA") {
      InstallBytes bytes{};
      std::copy_n(out.content.begin(), std::min(out.content.size(), bytes.size()), bytes.begin());
      data_directory = DecodeInstallRecord(bytes).data_directory;
    }
    if (exists)
      out.state = r.status == BoundedReadStatus::kOk && old == out.content
                      ? OutputState::kUnchanged
                      : OutputState::kDiffers;
    if (out.state == OutputState::kDiffers && out.name == "ZN4HELP.DTA" && !o.force) {
      Error(path + " exists and differs from the help file to copy; nothing was changed "
            "(--force replaces it and keeps the old one as " + out.name + ".BAK)");
      return kExitError;
    }
  }
  for (const Output& out : outputs) {
    std::string path = o.folder + "/" + out.name;
    if (out.state == OutputState::kUnchanged) {
      Say(stdout, path + " unchanged");
      continue;
    }
    const bool replaced = out.state == OutputState::kDiffers;
    if (!ReplaceFile(path, out.content, replaced)) return kExitError;
    Say(stdout, replaced ? path + " replaced (the old one is " + path + ".BAK)" : path + " written");
  }

  MakeDataDirectory(o, data_directory);
  WarnOfMissingDevices(o);

  // What the programs will say about HOST.INI, said now.
  HostConfig check;
  LoadHostConfig(check, o.folder + "/HOST.INI");
  for (const std::string& n : check.notices) Warn(n);
  if (data_directory.size() > kRoomyDataDirectory) {
    Warn("a data directory over " + std::to_string(kRoomyDataDirectory) +
         " characters leaves archive paths cut to 79 characters");
  }
  return kExitOk;
}

