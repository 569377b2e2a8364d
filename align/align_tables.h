// rptalign's own screen texts: header lines, screen titles and hints, the
// three menu pages with their key bars, its key sets and its prompt kinds,
// fed to the routines both programs share.
#ifndef ALIGN_ALIGN_TABLES_H_
#define ALIGN_ALIGN_TABLES_H_

#include "shell/shell.h"

constexpr ScreenNumber kAlignScreenHelp{0};
constexpr ScreenNumber kAlignScreenMainMenu{1};
constexpr ScreenNumber kAlignScreenRepeaterMenu{2};
constexpr ScreenNumber kAlignScreenSecureCardMenu{3};
constexpr ScreenNumber kAlignScreenLowPower{4};
constexpr ScreenNumber kAlignScreenCodedDeviation{5};
constexpr ScreenNumber kAlignScreenDecryptedAudio{6};

constexpr MenuPageNumber kAlignPageMain{1};
constexpr MenuPageNumber kAlignPageRepeater{2};
constexpr MenuPageNumber kAlignPageSecureCard{3};

constexpr KeySetNumber kAlignKeySetThree{9};  // F1, F2, F3, F10
constexpr KeySetNumber kAlignKeySetTwo{11};   // F1, F2, F10

constexpr PromptKind kAlignPromptClear{0};
constexpr PromptKind kAlignPromptUnsaved{5};
constexpr PromptKind kAlignPromptExit{6};  // Ctrl+C away from an unsaved change

extern const ShellTables kAlignTables;

#endif  // ALIGN_ALIGN_TABLES_H_
