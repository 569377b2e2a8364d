/*
 * Holds the constant texts and key mappings from which the shell draws rptprog's menus and reads
 * their keys; there is no logic here. The arrays are private to this file and reach the shell
 * through the one record at the end. Titles, menu pages, key bars and prompts depend on their
 * position, so their order has to follow the numbers in the header: a moved entry still compiles
 * but gives a screen the text of another. Key sets carry their own number instead.
 */
#include "prog/programmer_tables.h"

#include <array>

#include "console/keyboard.h"
#include "shell/keys.h"

namespace {

// A blank prompt row as wide as the 31-character texts, so that drawing it wipes what stood there.
// Three of them at column 44 cover columns 44 to 74, which is less than the exit prompt takes: its
// 37 characters from column 42 reach column 78.
constexpr std::string_view kBlank31 = "                               ";

// Indexed by ScreenNumber, from kScreenHelp (0) to kScreenGetSaveFile (11). The header names no
// constants for 5 to 8, but their entries must stay or 9 to 11 would shift. Second texts are
// padded to 31 characters, so a shorter one covers a longer one; of the titles, Program/Read is
// the widest with 26.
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

// Page numbers start at 1 and the array at 0, so kPageProgramRead (4) is the entry at index 3.
// Keys without a function keep a bare label, which gives each page ten lines, on rows 10 to 19.
// The titles are repeated from kScreenTitles, so a rename has to be made in both.
constexpr std::array<MenuPage, 4> kMenuPages = {{
    {.title = "Repeater Parameter Menu  ", .help_name = "SYSTEM.HLP",
     .tag = 1, .line_count = 10, .column = 23, .first_row = 10,
     .lines = {"F1  - HELP", "F2  - CHANGE/CREATE/VIEW Repeater Codeplug Data",
      "F3  - GET/SAVE Repeater Codeplug From/To Data File",
      "F4  - PROGRAM/READ Repeater Data From/To Codeplug", "F5  -", "F6  -", "F7  -",
      "F8  -", "F9  -", "F10 - EXIT/Return To Main Menu"}},
    {.title = "Change/Create/View Menu  ", .help_name = "MODES.HLP",
     .tag = 2, .line_count = 10, .column = 23, .first_row = 10,
     .lines = {"F1  - HELP", "F2  - CHANGE/CREATE/VIEW  Global Parameters ",
      "F3  - CHANGE/CREATE/VIEW  ModeWide Parameters",
      "F4  - CHANGE/CREATE/VIEW  SuperMode Parameters", "F5  -", "F6  -", "F7  -",
      "F8  -", "F9  -", "F10 - EXIT/Return to Repeater Parameter Menu"}},
    {.title = "Get/Save Codeplug Menu    ", .help_name = "GETSAVE.HLP",
     .tag = 1, .line_count = 10, .column = 23, .first_row = 10,
     .lines = {"F1  -  HELP", "F2  -  GET Repeater Codeplug Data From Archive File",
      "F3  -  SAVE Repeater Codeplug Data To Archive File", "F4  -  RENAME An Archive File",
      "F5  -  DELETE An Archive File", "F6  -", "F7  -", "F8  -", "F9  -",
      "F10 -  EXIT/Return To Repeater Parameter Menu"}},
    {.title = "Program/Read Codeplug Menu", .help_name = "OPTIONS.HLP",
     .tag = 1, .line_count = 10, .column = 23, .first_row = 10,
     .lines = {"F1  -  HELP", "F2  -  PROGRAM Data Into Repeater Codeplug",
      "F3  -  READ Data From Repeater Codeplug", "F4  -", "F5  -", "F6  -", "F7  -",
      "F8  -", "F9  -", "F10 -  EXIT/Return To Repeater Parameter Menu"}},
}};

// In the order of the menu pages, two rows for each. The labels stand under key_number_row, which
// gives each key eight characters: F1 starts at offset 3, F2 at 11. A longer label runs into the
// next key's place, as SUPERMODE does by two characters, which works because F5 has no label
// there.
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

// F5, F6, F7 and F9 have no mapping here, so a menu that gives one of them a function needs
// another set.
constexpr std::array<KeyMapping, 6> kMenuExtended = {{
    {kScanF1, kCmdF1}, {kScanF2, kCmdF2}, {kScanF3, kCmdF3},
    {kScanF4, kCmdF4}, {kScanF8, kCmdF8}, {kScanF10, kCmdF10},
}};
// The digits follow the arrows of the numeric keypad. Esc and '1' have no entry.
constexpr std::array<KeyMapping, 6> kMenuCharacters = {{
    {'8', kCmdUp}, {'2', kCmdDown}, {'6', kCmdRight}, {'4', kCmdLeft},
    {kKeyEnter, kCmdEnter}, {'H', kCmdH},
}};
// Has F5, which the Get/Save menu needs for DELETE, and leaves out F8.
constexpr std::array<KeyMapping, 6> kFunctionExtended = {{
    {kScanF1, kCmdF1}, {kScanF2, kCmdF2}, {kScanF3, kCmdF3},
    {kScanF4, kCmdF4}, {kScanF5, kCmdF5}, {kScanF10, kCmdF10},
}};

// A set is told by its number and not by its place: kKeySetFunctions is 10 but stands at index 1.
// Its empty character list means that no typed character, Enter included, maps to a command.
constexpr std::array<KeySet, 2> kKeySets = {{
    {.number = kKeySetMenu, .extended = kMenuExtended, .characters = kMenuCharacters},
    {.number = kKeySetFunctions, .extended = kFunctionExtended, .characters = {}},
}};

// By PromptKind.
constexpr std::array<Prompt, 5> kPrompts = {{
    {.defined = true, .hides_cursor = false, .column = 44, .bright = false,
     .rows = {kBlank31, kBlank31, kBlank31}, .last_row_alert = false},
    {.defined = true, .hides_cursor = true, .column = 44, .bright = true,
     .rows = {"Press F2 to program repeater   ", kBlank31, " F2-PROGRAM   F10-ABORT PROGRAM"},
     .last_row_alert = false},
    {.defined = true, .hides_cursor = true, .column = 44, .bright = true,
     .rows = {"Do you want this mode deleted ?", kBlank31, "   F2-DELETE    F10-ABORT DEL  "},
     .last_row_alert = false},
    {.defined = true, .hides_cursor = true, .column = 42, .bright = true,
     .rows = {"   Save Repeater codeplug data now   ", "    ...  or it will be lost  !       ",
              "      F2-EXIT      F10-ABORT EXIT    "},
     .last_row_alert = false},
    {.defined = true, .hides_cursor = true, .column = 44, .bright = true,
     .rows = {kBlank31, kBlank31, "Accessing Serial Bus.              "}, .last_row_alert = true},
}};

}  // namespace

// The header's extern declaration gives this const object external linkage; without that include
// it would be local to this file and its users would not link. The version page is given by page
// number and the exit prompt by PromptKind, so both have to follow when pages or prompts are
// renumbered.
const ShellTables kProgrammerTables = {
    .program_title = "KESTRANE Varnello",
    .model_line = "Portable Repeater   Model:K4410/11RT",
    .screen_titles = kScreenTitles,
    .menu_pages = kMenuPages,
    .key_number_row = "   F1      F2      F3      F4      F5      F6      F7      F8      F9     F10   ",
    .key_bars = kKeyBars,
    .key_sets = kKeySets,
    .prompts = kPrompts,
    .version_page = kPageProgramRead,
    .install_missing_alert = "File Not Found Error - INSTALL.DTA!",
    .install_default_program_directory = "C:\\QVNL\\LUMENAR",
    .bus_result_key_line = "Press Any Key to Return to Menu     ",
    .bus_result_clears_alert = false,
    .exit_prompt = kPromptExit,
};
