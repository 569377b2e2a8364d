// rptinst: lays out a folder for rptprog and rptalign (installer/).
#include "installer/installer.h"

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
  return RunInstaller(o);
}
