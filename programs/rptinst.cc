// rptinst: lays out a folder for rptprog and rptalign (installer/).
#include "installer/installer.h"
#include "platform/exit_guard.h"
#include "repeater/virtual_settings.h"

int main(int argc, char** argv) {
  InstallerOptions o;
  switch (ParseInstallerOptions(argc, argv, o)) {
    case InstallerParse::kDone:
      return kExitOk;
    case InstallerParse::kError:
      return kExitError;
    case InstallerParse::kRun:
      break;
  }
  // As in the other programs: a signal while a file is written removes its
  // temporary.
  InstallExitGuard();
  // It says what the programs will say of HOST.INI, the virtual
  // repeater's keys among the rest.
  return RunInstaller(o, CheckVirtualSetting);
}
