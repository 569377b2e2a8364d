// rptprog's own screen texts: header lines, screen titles and prompts, the
// four menu pages with their key bars, its key sets and its prompt kinds.
#ifndef PROG_PROGRAMMER_TABLES_H_
#define PROG_PROGRAMMER_TABLES_H_

#include "shell/shell.h"

// ScreenNumber values of rptprog.
enum ProgrammerScreen : int16_t {
  kScreenHelp = 0,
  kScreenMainMenu = 1,
  kScreenChangeMenu = 2,
  kScreenGetSaveMenu = 3,
  kScreenProgramReadMenu = 4,
  kScreenProgramming = 9,
  kScreenReading = 10,
  kScreenGetSaveFile = 11,
};

// Menu pages and key sets of rptprog.
enum ProgrammerPage : int16_t {
  kPageMain = 1, kPageChange = 2, kPageGetSave = 3, kPageProgramRead = 4,
};
enum ProgrammerKeySet : int16_t {
  kKeySetMenu = 1,       // F1 to F4, F8, F10 and the digit and letter keys
  kKeySetFunctions = 10,  // F1 to F5 and F10 only
};

// PromptKind values of rptprog.
enum ProgrammerPrompt : int16_t {
  kPromptClear = 0,
  kPromptProgram = 1,
  kPromptDeleteMode = 2,
  kPromptExit = 3,
  kPromptAccessingBus = 4,
};

extern const ShellTables kProgrammerTables;

#endif  // PROG_PROGRAMMER_TABLES_H_
