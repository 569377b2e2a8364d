// Reading the installation file at a program's start, with the alerts that
// say what went wrong: the program's own when the file is missing, the I/O
// message and "Unable to read installation file. Please reinstall program."
// when it cannot be read.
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
