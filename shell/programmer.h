// rptprog: its globals in one record, the program's start, the main menu and
// the Get/Save and Program/Read menus that the shell runs itself.
#ifndef SHELL_PROGRAMMER_H_
#define SHELL_PROGRAMMER_H_

#include <cstdint>

#include "bus/codeplug_transfer.h"
#include "codeplug/codeplug_image.h"
#include "codeplug/editor_state.h"
#include "files/archive_file.h"
#include "files/install_file.h"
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
  bool exit_requested = false;
};

// The whole program run, from the first screen to the restored cursor.
void RunProgrammer(Programmer& pg);
void MainMenu(Programmer& pg);
void GetSaveMenu(Programmer& pg, int16_t choice);
void ProgramReadMenu(Programmer& pg, int16_t choice);

#endif  // SHELL_PROGRAMMER_H_
