// rptalign's own screen texts: header lines, screen titles and hints, the
// three menu pages with their key bars, its key sets and its prompt kinds,
// fed to the routines both programs share.
#ifndef ALIGN_ALIGN_TABLES_H_
#define ALIGN_ALIGN_TABLES_H_

#include "shell/shell.h"

enum AlignScreen : int16_t {
  kAlignScreenHelp = 0,
  kAlignScreenMainMenu = 1,
  kAlignScreenRepeaterMenu = 2,
  kAlignScreenSecureCardMenu = 3,
  kAlignScreenLowPower = 4,
  kAlignScreenCodedDeviation = 5,
  kAlignScreenDecryptedAudio = 6,
};

enum AlignPage : int16_t {
  kAlignPageMain = 1, kAlignPageRepeater = 2, kAlignPageSecureCard = 3,
};

enum AlignKeySet : int16_t {
  kAlignKeySetThree = 9,   // F1, F2, F3, F10
  kAlignKeySetTwo = 11,    // F1, F2, F10
};

enum AlignPrompt : int16_t {
  kAlignPromptClear = 0,
  kAlignPromptUnsaved = 5,
  kAlignPromptExit = 6,  // Ctrl+C away from an unsaved change
};

extern const ShellTables kAlignTables;

#endif  // ALIGN_ALIGN_TABLES_H_
