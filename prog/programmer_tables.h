// rptprog's own screen texts: header lines, screen titles and prompts, the
// four menu pages with their key bars, its key sets and its prompt kinds.
#ifndef PROG_PROGRAMMER_TABLES_H_
#define PROG_PROGRAMMER_TABLES_H_

#include "shell/shell.h"

// ScreenNumber values of rptprog.
constexpr ScreenNumber kScreenHelp{0};
constexpr ScreenNumber kScreenMainMenu{1};
constexpr ScreenNumber kScreenChangeMenu{2};
constexpr ScreenNumber kScreenGetSaveMenu{3};
constexpr ScreenNumber kScreenProgramReadMenu{4};
constexpr ScreenNumber kScreenProgramming{9};
constexpr ScreenNumber kScreenReading{10};
constexpr ScreenNumber kScreenGetSaveFile{11};

// Menu pages and key sets of rptprog.
constexpr MenuPageNumber kPageMain{1};
constexpr MenuPageNumber kPageChange{2};
constexpr MenuPageNumber kPageGetSave{3};
constexpr MenuPageNumber kPageProgramRead{4};
constexpr KeySetNumber kKeySetMenu{1};        // F1 to F4, F8, F10 and the digit and letter keys
constexpr KeySetNumber kKeySetFunctions{10};  // F1 to F5 and F10 only

// PromptKind values of rptprog.
constexpr PromptKind kPromptClear{0};
constexpr PromptKind kPromptProgram{1};
constexpr PromptKind kPromptDeleteMode{2};
constexpr PromptKind kPromptExit{3};
constexpr PromptKind kPromptAccessingBus{4};

extern const ShellTables kProgrammerTables;

#endif  // PROG_PROGRAMMER_TABLES_H_
