/*
 * Loads the installation record through the file layer and turns the outcome into alerts, leaving
 * rec as the loader filled it.
 */
#include "shell/install_alerts.h"

#include "shell/io_check.h"
#include "shell/messages.h"

namespace {

constexpr std::string_view kUnreadableAlert =
    "Unable to read installation file. Please reinstall program.";

}  // namespace

void ReadInstallFile(Shell& sh, InstallRecord& rec) {
  InstallFileOutcome got =
      LoadInstallFile(*sh.platform, rec, sh.tables->install_default_program_directory);
  switch (got.state) {
    case InstallFileState::kRead:
      break;
    case InstallFileState::kMissing:
      ShowAlert(sh, sh.tables->install_missing_alert);
      break;
    case InstallFileState::kUnreadable:
      // Must come first: it clears the screen, which would wipe the reinstall alert.
      ShowIoResult(sh, got.io, true);
      ShowAlert(sh, kUnreadableAlert);
      break;
  }
}
