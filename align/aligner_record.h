// rptalign's globals in one record a test builds fresh; the menus, the
// adjustment screens and the alignment commands all work on it.
#ifndef ALIGN_ALIGNER_RECORD_H_
#define ALIGN_ALIGNER_RECORD_H_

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

#endif  // ALIGN_ALIGNER_RECORD_H_
