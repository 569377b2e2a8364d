// rptinst's command line: what it asks for, read and checked before
// anything is written. A value that HOST.INI or INSTALL.DTA could not hold
// as given is refused with a message naming the option.
#ifndef INSTALLER_INSTALLER_OPTIONS_H_
#define INSTALLER_INSTALLER_OPTIONS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/install_file.h"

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

// The HOST.INI key an option sets: "--com1" COM1, "--drive C:" C:.
std::string IniKeyOfOption(std::string_view option);
// Whether the command line named the option ("--port").
bool Named(const InstallerOptions& o, std::string_view option);

#endif  // INSTALLER_INSTALLER_OPTIONS_H_
