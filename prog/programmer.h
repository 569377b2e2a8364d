// rptprog: its globals in one record a test builds fresh, its start and its
// menus, from which the editor, the archive dialogs and the transfers run.
#ifndef PROG_PROGRAMMER_H_
#define PROG_PROGRAMMER_H_

#include <cstdint>
#include <string>

#include "bus/bus_requests.h"
#include "codeplug/codeplug_image.h"
#include "files/archive_record.h"
#include "files/install_file.h"
#include "prog/editor_state.h"
#include "shell/file_chooser.h"
#include "shell/shell.h"

struct Programmer {
  explicit Programmer(Platform& p);

  Shell shell;            // also holds the ControllerVersion
  CodeplugImage image;
  EditorState editor;
  ArchiveRecord archive;  // its description is the SystemDescription
  InstallRecord install;
  BusVariables bus;       // bus result, BusData and BusPort
  DataDirectory data_directory;
  // The history record that holds what the repeater holds, as far as this
  // run knows (it read the repeater, or programmed it and nothing said
  // otherwise); empty when none does. With BACKUP = on, programming without
  // one reads the repeater into the history first.
  std::string repeater_copy;
  bool exit_requested = false;
};

// The whole program run, from the first screen to the restored cursor.
void RunProgrammer(Programmer& pg);
void MainMenu(Programmer& pg);
void GetSaveMenu(Programmer& pg, int16_t choice);
void ProgramReadMenu(Programmer& pg, int16_t choice);

#endif  // PROG_PROGRAMMER_H_
