// rptalign: its globals in one record a test builds fresh, its start and its
// menus, which lead to the adjustment screens.
#ifndef ALIGN_ALIGNER_H_
#define ALIGN_ALIGNER_H_

#include <cstdint>

#include "bus/bus_requests.h"
#include "files/install_file.h"
#include "shell/bus_screen.h"
#include "shell/shell.h"

struct Aligner {
  explicit Aligner(Platform& p);
  Aligner(const Aligner&) = delete;
  Aligner& operator=(const Aligner&) = delete;

  Shell shell;            // with rptalign's own tables
  ShellBusReport bus_report{shell};  // the ports' notices on the notice line
  InstallRecord install;  // only its port word is used
  BusVariables bus;       // bus result, BusData and BusPort
  // Set by SendAlignCommand when a frame fails; only the screens clear it.
  uint8_t align_error = 0;
  bool exit_requested = false;  // the exit flag of AlignMainMenu
};

// The whole program run, from the first screen to the restored cursor.
void RunAligner(Aligner& al);
// The main menu, once the installation file is read and the bus calibrated.
// F10 there leaves at once: the adjustment screens have already asked about
// anything unsaved.
void AlignMainMenu(Aligner& al);
// The second and third menu pages. Each is entered with its first choice
// already taken, and hands back on F10.
void RepeaterAlignMenu(Aligner& al, int16_t choice);
void SecureCardAlignMenu(Aligner& al, int16_t choice);

#endif  // ALIGN_ALIGNER_H_
