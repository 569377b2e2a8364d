// The installation step behind rptinst: writes "INSTALL.DTA" and "HOST.INI"
// into a folder and copies the help file "ZN4HELP.DTA" there, so that rptprog
// and rptalign started in that folder find everything they read.
//
// Existing files are never lost. In a folder laid out before, INSTALL.DTA
// and HOST.INI keep every setting the options do not name, and every line
// of HOST.INI that rptinst does not know; a file that changes is kept as
// NAME.BAK. A help file that differs from the one to copy stops the run
// before anything is written, unless --force is given. A data directory
// with a drive letter is made inside that drive's folder when it is missing. Each file is written to a temporary file in the folder,
// flushed to disk and renamed into place, so a failed run leaves the old
// file as it was.
#ifndef INSTALLER_INSTALLER_H_
#define INSTALLER_INSTALLER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/install_file.h"
#include "platform/host_config.h"

constexpr int kExitOk = 0;
constexpr int kExitError = 2;
constexpr std::string_view kDefaultProgramDirectory = "C:\\QVNL\\LUMENAR";

// What the command line asks for.
struct InstallerOptions {
  std::string folder;
  uint16_t port_word = kDefaultPortWord;
  std::string data_directory = std::string(kDefaultDataDirectory);
  std::string program_directory = std::string(kDefaultProgramDirectory);
  std::string com1 = "/dev/ttyS0";
  std::string com2 = "/dev/ttyS1";
  std::vector<std::pair<char, std::string>> drives;
  std::string trace;
  std::string virtual_memory;
  std::string history = "history";
  std::string verify = "on";
  std::string backup = "on";
  std::string keys;  // empty: no KEYS line in a new HOST.INI
  std::string frames;  // empty: FRAMES left out, so the line decides
  std::string help_file;
  bool force = false;
  // The options the command line named, as "--port": a folder laid out
  // before keeps every setting that none of them names.
  std::vector<std::string> named;
};

enum class InstallerParse { kRun, kDone, kError };

// Reads the command line into o. --help and --version print and give kDone;
// a bad option is named on stderr and gives kError.
InstallerParse ParseInstallerOptions(int argc, char** argv, InstallerOptions& o);

// Lays out the folder as o says; the exit status. What the programs will
// say of the HOST.INI it leaves is said too, with other_keys for the keys
// beyond the host's own that they read (the virtual repeater's).
int RunInstaller(const InstallerOptions& o, HostKeyReader other_keys);

#endif  // INSTALLER_INSTALLER_H_
