// What rptinst writes into a folder: INSTALL.DTA and HOST.INI as the options
// make them, and, for a folder laid out before, the file that stood there
// with only what the options name changed.
#ifndef INSTALLER_INSTALLER_CONTENTS_H_
#define INSTALLER_INSTALLER_CONTENTS_H_

#include <optional>
#include <string>
#include <string_view>

#include "installer/installer.h"

// The HOST.INI key an option sets: "--com1" COM1, "--drive C:" C:.
std::string IniKeyOfOption(std::string_view option);
// Whether the command line named the option ("--port").
bool Named(const InstallerOptions& o, std::string_view option);

// A new folder's files.
std::string InstallDta(const InstallerOptions& o);
std::string HostIni(const InstallerOptions& o);

// An existing HOST.INI with the named settings changed where they stand
// (every line of such a key takes the new value) and those it lacked added
// at its end. Every other line stays as it was, byte for byte.
std::string MergeHostIni(const std::string& old, const InstallerOptions& o);
// The existing record with what the options name changed; nullopt for a
// file that is no installation record.
std::optional<std::string> MergeInstallDta(const std::string& old, const InstallerOptions& o);

#endif  // INSTALLER_INSTALLER_CONTENTS_H_
