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

#include "installer/installer_options.h"

constexpr int kExitOk = 0;
constexpr int kExitError = 2;

// Lays out the folder as o says; the exit status. What the programs will
// say of the HOST.INI it leaves is said too, with other_keys for the keys
// beyond the host's own that they read (the virtual repeater's).
int RunInstaller(const InstallerOptions& o, HostKeyReader other_keys);

#endif  // INSTALLER_INSTALLER_H_
