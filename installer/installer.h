// The installation step behind rptinst: writes "INSTALL.DTA" and "HOST.INI"
// into a folder and copies the help file "ZN4HELP.DTA" there, so that rptprog
// and rptalign started in that folder find everything they read.
//
// Existing files are never lost: a file that already holds exactly what
// would be written is left alone; one that differs stops the run before
// anything is written, unless --force is given, and then the old file is
// kept as NAME.BAK. Each file is written to a temporary file in the folder,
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
  std::string help_file;
  bool force = false;
};

enum class InstallerParse { kRun, kDone, kError };

// Reads the command line into o. --help and --version print and give kDone;
// a bad option is named on stderr and gives kError.
InstallerParse ParseInstallerOptions(int argc, char** argv, InstallerOptions& o);

// Lays out the folder as o says; the exit status.
int RunInstaller(const InstallerOptions& o);

#endif  // INSTALLER_INSTALLER_H_
