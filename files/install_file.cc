#include "files/install_file.h"

void ReadInstallFile(Shell& sh, InstallRecord& rec) {
  rec.port_word = 0x0101;
  rec.data_directory = "C:";
  rec.program_directory = std::string(sh.tables->install_default_program_directory);
}
