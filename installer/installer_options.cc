// rptinst's command line: the options, their checks and the defaults.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "files/install_file.h"
#include "installer/installer.h"
#include "installer/installer_contents.h"
#include "installer/installer_texts.h"
#include "platform/host_config.h"
#include "platform/host_ini_line.h"

#ifndef RPT_VERSION
#define RPT_VERSION "unknown"
#endif
// The installed data folder, seen from the folder of the installed rptinst.
#ifndef RPT_DATA_DIR_FROM_BIN
#define RPT_DATA_DIR_FROM_BIN "../share/rptsuite"
#endif

namespace {

constexpr const char* kAbout =
    "Lays out FOLDER for rptprog and rptalign: writes INSTALL.DTA (serial port,\n"
    "data directory, program directory) and HOST.INI (what stands for the COM\n"
    "ports and drives on this computer), and copies the help file ZN4HELP.DTA.\n"
    "The programs read these files from the folder they are started in.";

// The defaults named here are plain text, apart from the data folder's path; a change to an
// initialiser in InstallerOptions or to kDefaultPortWord has to be made here as well.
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

// A directory text of INSTALL.DTA: it must fit its field and be typeable.
bool CheckRecordText(std::string_view option, std::string_view value) {
  // Exactly kInstallMaxText bytes still pass, and so does an empty text. EncodeInstall relies on
  // this check, as it drops the encoder's answer on whether the record fits.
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
  // The limit holds for the whole line, so key and separator count too. For --com1 the line is
  // "COM1 = " and the value, 7 characters more than the value alone: with a limit of 1024 the
  // longest device name has 1017.
  const size_t line_length = HostIniLineText(IniKeyOfOption(option), value).size();
  if (value.empty()) {
    why = "is empty";
  } else if (!ControlIn(value).empty()) {
    why = ControlIn(value);
  } else if (line_length > kMaxHostIniLine) {
    // The programs ignore a longer line, value and all.
    Error(std::string(option) + ": a HOST.INI line of " + std::to_string(line_length) +
          " characters; " +
          std::to_string(kMaxHostIniLine) + " at most");
    // Returns here because the shared message below quotes the value, which in this case is very
    // long.
    return false;
  } else if (HostIniValueHasEndBlank(value)) {
    why = "begins or ends with a blank";
  } else if (HostIniValueHasComment(value)) {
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
  // Without a readable link the current directory stands in for the executable's.
  if (n <= 0) return ".";
  // readlink adds no terminator and returns the length, so the buffer is cut to that.
  // "/opt/x/bin/rptinst" then gives "/opt/x/bin".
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
  // This path is returned without a look at whether the file exists. The ".." is resolved in the
  // text alone, without following links: "/opt/x/bin" with "../share/rptsuite" gives
  // "/opt/x/share/rptsuite/ZN4HELP.DTA".
  return (std::filesystem::path(dir) / RPT_DATA_DIR_FROM_BIN / "ZN4HELP.DTA")
      .lexically_normal()
      .string();
}

// An option that takes one of a few words, in any case, kept in lower
// case. Any other value is refused, so that a folder after the option is
// never taken for its value.
CLI::Option* AddChoiceOption(CLI::App& app, const std::string& name, std::string& value,
                             const std::string& description,
                             std::vector<std::string> choices) {
  // Two forms of the same words: for "on" and "off", text becomes "on|off" for the help and listed
  // becomes "on or off" for the refusal.
  std::string text;
  std::string listed;
  for (size_t i = 0; i < choices.size(); ++i) {
    text += (i == 0 ? "" : "|") + choices[i];
    listed += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
  }
  // The lambda holds copies of choices and listed, because it runs during the parse, after this
  // function has returned. An empty result accepts the value, any other is the error text. Writing
  // c back into v makes "ON" arrive as "on", which works because the validator is added with
  // transform.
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

// CLI11 writes most values straight into o while it parses, and the checks come after that, so o
// may be half filled or hold a refused value unless the result is kRun.
InstallerParse ParseInstallerOptions(int argc, char** argv, InstallerOptions& o) {
  std::string folder;
  std::string port;
  std::vector<std::string> drives;
  // "--data-dir=" gives an empty value, as it always has; CLI11 would take
  // the next word for it.
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) {
    std::string_view a = argv[i];
    // The program's name at index 0 is left alone, and the length test keeps a bare "--=" whole.
    // "--data-dir=" becomes the two words "--data-dir" and "", while "--data-dir=C:" passes
    // unchanged.
    if (i > 0 && a.size() > 3 && a.rfind("--", 0) == 0 && a.back() == '=') {
      words.emplace_back(a.substr(0, a.size() - 1));
      words.emplace_back();
    } else {
      words.emplace_back(a);
    }
  }
  std::vector<const char*> args;
  // These pointers lead into the strings of words, so words must not change until the parse is
  // over.
  for (const std::string& w : words) args.push_back(w.c_str());
  CLI::App app(kAbout, "rptinst");
  app.get_formatter()->column_width(28);
  app.set_help_flag("-h,--help", "show this help and exit");
  app.set_version_flag("--version", std::string("rptinst ") + RPT_VERSION, "show the version and exit");
  const char* kInstall = "INSTALL.DTA";
  const char* kHostIni = "HOST.INI";
  // Read as text and turned into the port word after the parse, where the refusal has its own
  // message.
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
  // An option bound to a vector would otherwise go on taking the words after it, FOLDER among
  // them. Here each --drive takes one word and TakeAll gathers them: "--drive C:=/a --drive D:=/b
  // DIR" gives two drives and leaves DIR as the folder.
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
  // Not marked as required, so a missing folder is reported by the check further down.
  app.add_option("FOLDER", folder, "the folder to lay out");
  app.footer(kFooter);
  try {
    app.parse(static_cast<int>(args.size()), args.data());
  } catch (const CLI::ParseError& e) {
    // CLI11 throws for --help and --version too, and the exit code 0 tells them from errors. Their
    // text is caught in a stream so that it can be given a final newline, and it goes to stdout
    // without the wrapping of Say.
    if (e.get_exit_code() == 0) {
      std::ostringstream out;
      std::ostringstream err;
      app.exit(e, out, err);
      std::string text = out.str();
      if (!text.empty() && text.back() != '\n') text += '\n';
      std::fputs(text.c_str(), stdout);
      return InstallerParse::kDone;
    }
    // The words CLI11 could not place decide the message, and the first one is enough: with a
    // leading "-" it is an unknown option, otherwise a second folder. When there are none the
    // fault lies elsewhere, such as in a refused choice, and CLI11's own text is used.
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
  // An option counts as named even when its value equals the default, so "--com1 /dev/ttyS0" does
  // replace another COM1 in an old HOST.INI. --drive is not listed because o.drives itself shows
  // what was given; --help-file and --force set nothing in the two files.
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
    // "com2" is accepted as well, through Upper. COM2 adds its bits to the default word, and COM1
    // is the default word as it stands.
    o.port_word =
        p == "COM2" ? static_cast<uint16_t>(kDefaultPortWord | kPortWordCom2) : kDefaultPortWord;
  }
  for (const std::string& drive : drives) {
    int letter = DriveOfPath(drive);
    // The length is tested before drive[2] is read. "D:=/srv/d" gives letter 3, so the name is 'D'
    // and the directory is what follows the third character. "D:=" gets past this test with an
    // empty directory, which CheckIniValue refuses.
    if (letter < 0 || drive.size() < 3 || drive[2] != '=') {
      Error("--drive wants X:=HOSTDIR with a drive letter X, not \"" + drive + "\"");
      return InstallerParse::kError;
    }
    char name = static_cast<char>('A' + letter);
    std::string dir = drive.substr(3);
    // The letter is part of the option's name here, so that IniKeyOfOption finds the key "D:" and
    // the line length is counted with it.
    if (!CheckIniValue("--drive " + std::string(1, name) + ":", dir)) return InstallerParse::kError;
    bool replaced = false;
    // A letter given twice keeps its first place and takes the last directory: C:=/a, D:=/b, C:=/c
    // leaves C with /c, then D with /b. Each letter thus stands once in o.drives, and MergeHostIni
    // has one value for its key.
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
  // The test for emptiness must come first, as back() on an empty string is undefined.
  if (!o.data_directory.empty() && o.data_directory.back() == '\\') {
    Error("--data-dir \"" + o.data_directory +
          "\" ends in a backslash; give it without (C: for a drive's top)");
    return InstallerParse::kError;
  }
  if (!CheckIniValue("--history", o.history)) return InstallerParse::kError;
  // The defaults go through these checks like given values, and the first failure ends the chain,
  // so one message is printed. --verify, --keys, --backup and --frames are not checked here,
  // because AddChoiceOption lets only its own words through.
  if (!CheckRecordText("--data-dir", o.data_directory) ||
      !CheckRecordText("--program-dir", o.program_directory) ||
      !CheckIniValue("--com1", o.com1) || !CheckIniValue("--com2", o.com2) ||
      (!o.trace.empty() && !CheckIniValue("--trace", o.trace)) ||
      (!o.virtual_memory.empty() && !CheckIniValue("--virtual-memory", o.virtual_memory))) {
    return InstallerParse::kError;
  }
  // Looked up only when no path was given, and last, so a refused command line never gets as far
  // as searching for the file.
  if (o.help_file.empty()) o.help_file = DefaultHelpFile();
  return InstallerParse::kRun;
}
