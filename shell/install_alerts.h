// The screen side of loading the installation file: the core only says
// what happened, and both programs need the same alerts for it at start-up,
// so a technician learns at once that the folder is not set up.
#ifndef SHELL_INSTALL_ALERTS_H_
#define SHELL_INSTALL_ALERTS_H_

#include "files/install_file.h"
#include "shell/shell.h"

// A missing file (or one that cannot be opened for writing) gives the
// program's alert and the defaults: COM1, "C:" and the program's default
// program directory. A file that cannot be read gives the I/O message on a
// cleared screen, then the reinstall alert; rec then holds what was read and
// zero for the rest. Never fails otherwise.
void ReadInstallFile(Shell& sh, InstallRecord& rec);

#endif  // SHELL_INSTALL_ALERTS_H_
