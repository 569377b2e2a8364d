// The installation file "INSTALL.DTA": serial port and archive directory.
#ifndef FILES_INSTALL_FILE_H_
#define FILES_INSTALL_FILE_H_

#include <cstdint>
#include <string>

#include "shell/shell.h"

struct InstallRecord {
  uint16_t port_word = 0;
  std::string data_directory;
  std::string program_directory;
};

void ReadInstallFile(Shell& sh, InstallRecord& rec);

#endif  // FILES_INSTALL_FILE_H_
