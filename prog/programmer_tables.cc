#include "prog/programmer_tables.h"

#include <array>

#include "platform/keyboard.h"
#include "shell/keys.h"

namespace {

constexpr std::string_view kBlank31 = "                               ";

constexpr std::array<ScreenTitle, 12> kScreenTitles = {{
    {"VNL Help Menu            ", "Press Any Key to Return to Menu"},
    {"Repeater Parameter Menu  ", "Select Function Key F1 - F10   "},
    {"Change/Create/View Menu  ", "Select Function Key F1 - F10   "},
    {"Get/Save Codeplug Menu   ", "Select Function Key F1 - F10   "},
    {"Program/Read Codeplug Menu", "Select Function Key F1 - F10   "},
    {"Global Parameters Menu   ", "UP/DOWN Arrow or Number        "},
    {"ModeWide Parameters Menu ", "UP/DOWN Arrow                  "},
    {"SuperMode Parameters Menu", "UP/DOWN Arrow or Alphanumeric  "},
    {"Secure Option Menu       ", "UP/DOWN Arrow Key              "},
    {"Repeater Programming Menu", "Programming Repeater Data ...  "},
    {"Repeater Read Menu       ", "Reading Repeater Data ...      "},
    {"Get/Save Repeater File   ", "Input Get/Save Filename        "},
}};

constexpr std::array<MenuPage, 4> kMenuPages = {{
    {"Repeater Parameter Menu  ", "SYSTEM.HLP", 1, 10, 23, 10,
     {"F1  - HELP", "F2  - CHANGE/CREATE/VIEW Repeater Codeplug Data",
      "F3  - GET/SAVE Repeater Codeplug From/To Data File",
      "F4  - PROGRAM/READ Repeater Data From/To Codeplug", "F5  -", "F6  -", "F7  -",
      "F8  -", "F9  -", "F10 - EXIT/Return To Main Menu"}},
    {"Change/Create/View Menu  ", "MODES.HLP", 2, 10, 23, 10,
     {"F1  - HELP", "F2  - CHANGE/CREATE/VIEW  Global Parameters ",
      "F3  - CHANGE/CREATE/VIEW  ModeWide Parameters",
      "F4  - CHANGE/CREATE/VIEW  SuperMode Parameters", "F5  -", "F6  -", "F7  -",
      "F8  -", "F9  -", "F10 - EXIT/Return to Repeater Parameter Menu"}},
    {"Get/Save Codeplug Menu    ", "GETSAVE.HLP", 1, 10, 23, 10,
     {"F1  -  HELP", "F2  -  GET Repeater Codeplug Data From Archive File",
      "F3  -  SAVE Repeater Codeplug Data To Archive File", "F4  -  RENAME An Archive File",
      "F5  -  DELETE An Archive File", "F6  -", "F7  -", "F8  -", "F9  -",
      "F10 -  EXIT/Return To Repeater Parameter Menu"}},
    {"Program/Read Codeplug Menu", "OPTIONS.HLP", 1, 10, 23, 10,
     {"F1  -  HELP", "F2  -  PROGRAM Data Into Repeater Codeplug",
      "F3  -  READ Data From Repeater Codeplug", "F4  -", "F5  -", "F6  -", "F7  -",
      "F8  -", "F9  -", "F10 -  EXIT/Return To Repeater Parameter Menu"}},
}};

constexpr std::array<KeyBarLabels, 4> kKeyBars = {{
    {"  HELP   CHANGE   GET     READ                                          RETURN  ",
     "          VIEW    SAVE    PROG                                          TO MAIN "},
    {"  HELP   GLOBAL MODEWIDE SUPERMODE                                       RETURN ",
     "          MENU    MENU     MENU                                          TO REP "},
    {"  HELP    GET     SAVE   RENAME  DELETE                                  RETURN ",
     "          FILE    FILE    FILE    FILE                                   TO REP "},
    {"  HELP   PROGRAM  READ                                                   RETURN ",
     "           FILE   FILE                                                   TO REP "},
}};

constexpr std::array<KeyMapping, 6> kMenuExtended = {{
    {kScanF1, kCmdF1}, {kScanF2, kCmdF2}, {kScanF3, kCmdF3},
    {kScanF4, kCmdF4}, {kScanF8, kCmdF8}, {kScanF10, kCmdF10},
}};
constexpr std::array<KeyMapping, 6> kMenuCharacters = {{
    {'8', kCmdUp}, {'2', kCmdDown}, {'6', kCmdRight}, {'4', kCmdLeft},
    {kKeyEnter, kCmdEnter}, {'H', kCmdH},
}};
constexpr std::array<KeyMapping, 6> kFunctionExtended = {{
    {kScanF1, kCmdF1}, {kScanF2, kCmdF2}, {kScanF3, kCmdF3},
    {kScanF4, kCmdF4}, {kScanF5, kCmdF5}, {kScanF10, kCmdF10},
}};

constexpr std::array<KeySet, 2> kKeySets = {{
    {kKeySetMenu, kMenuExtended, kMenuCharacters},
    {kKeySetFunctions, kFunctionExtended, {}},
}};

constexpr std::array<Prompt, 5> kPrompts = {{
    {true, false, 44, false, {kBlank31, kBlank31, kBlank31}, false},
    {true, true, 44, true,
     {"Press F2 to program repeater   ", kBlank31, " F2-PROGRAM   F10-ABORT PROGRAM"}, false},
    {true, true, 44, true,
     {"Do you want this mode deleted ?", kBlank31, "   F2-DELETE    F10-ABORT DEL  "}, false},
    {true, true, 42, true,
     {"   Save Repeater codeplug data now   ", "    ...  or it will be lost  !       ",
      "      F2-EXIT      F10-ABORT EXIT    "}, false},
    {true, true, 44, true, {kBlank31, kBlank31, "Accessing Serial Bus.              "}, true},
}};

}  // namespace

const ShellTables kProgrammerTables = {
    "KESTRANE Varnello",
    "Portable Repeater   Model:K4410/11RT",
    kScreenTitles,
    kMenuPages,
    "   F1      F2      F3      F4      F5      F6      F7      F8      F9     F10   ",
    kKeyBars,
    kKeySets,
    kPrompts,
    kPageProgramRead,
    "File Not Found Error - INSTALL.DTA!",
    "C:\\QVNL\\LUMENAR",
    "Press Any Key to Return to Menu     ",
    false,
};
