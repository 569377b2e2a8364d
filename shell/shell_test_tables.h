// The shell's own tests draw from these tables: a made-up program of three
// screens, two menu pages, two key sets and four prompt kinds, so that the
// shared routines are tested without either program's texts.
#ifndef SHELL_SHELL_TEST_TABLES_H_
#define SHELL_SHELL_TEST_TABLES_H_

#include <array>
#include <string_view>

#include "console/keyboard.h"
#include "shell/keys.h"
#include "shell/shell.h"

namespace shell_test {

// Screen numbers start at 0 and run in the order of the rows in kTitles, so a screen added here
// needs its title at the same place there.
constexpr ScreenNumber kHelpScreen{0};
constexpr ScreenNumber kMainScreen{1};
constexpr ScreenNumber kOtherScreen{2};
// Page numbers start at 1, unlike screen numbers, while kPages is an array indexed from 0.
constexpr MenuPageNumber kMainPage{1};
constexpr MenuPageNumber kVersionPage{2};  // shows the controller version
constexpr KeySetNumber kMenuKeys{1};       // F1 to F4, F8, F10, 8 2 6 4, Enter and H
constexpr KeySetNumber kFunctionKeys{10};  // F1 to F5 and F10 only
// Prompt kinds run from 0 in the order of the entries of kPrompts, which carry no number of their
// own.
constexpr PromptKind kClearPrompt{0};
constexpr PromptKind kAskPrompt{1};
constexpr PromptKind kExitPrompt{2};
constexpr PromptKind kBusyPrompt{3};  // its third row blinks at the alert

constexpr std::string_view kBlank31 = "                               ";
constexpr std::string_view kKeyLine = "Any Key Goes Back                   ";
constexpr std::string_view kMissingAlert = "No Set-Up File Here";
constexpr std::string_view kDefaultProgramDirectory = "C:\\TEST";

// The blanks pad each title to 25 characters and each second text to 31, so one drawn over another
// at the same place leaves no tail of it.
inline constexpr std::array<ScreenTitle, 3> kTitles = {{
    {"Test Help Screen         ", "Any Key Goes Back              "},
    {"Test Main Screen         ", "Choose A Function Key          "},
    {"Test Other Screen        ", "Type Something                 "},
}};

// Both pages carry tag 1, so the tag does not tell them apart. The line_count of 10 equals the
// number of strings given, and the two must change together.
inline constexpr std::array<MenuPage, 2> kPages = {{
    {.title = "", .help_name = "", .tag = 1, .line_count = 10, .column = 23, .first_row = 10,
     .lines = {"F1  - HELP", "F2  - FIRST THING", "F3  - SECOND THING", "F4  - THIRD THING",
               "F5  -", "F6  -", "F7  -", "F8  -", "F9  -", "F10 - LEAVE"}},
    {.title = "", .help_name = "", .tag = 1, .line_count = 10, .column = 23, .first_row = 10,
     .lines = {"F1  - HELP", "F2  - SEND", "F3  - FETCH", "F4  -", "F5  -", "F6  -", "F7  -",
               "F8  -", "F9  -", "F10 - BACK"}},
}};

// Labels sit in ten cells of eight columns, matching key_number_row. SECOND starts at offset 17,
// inside the cell 16 to 23, which is the one headed F3.
inline constexpr std::array<KeyBarLabels, 2> kKeyBars = {{
    {"  HELP   FIRST   SECOND  THIRD                                          LEAVE   ",
     "         THING   THING   THING                                                  "},
    {"  HELP    SEND   FETCH                                                   BACK   ",
     "                                                                                "},
}};

inline constexpr std::array<KeyMapping, 6> kMenuExtended = {{
    {kScanF1, kCmdF1}, {kScanF2, kCmdF2}, {kScanF3, kCmdF3},
    {kScanF4, kCmdF4}, {kScanF8, kCmdF8}, {kScanF10, kCmdF10},
}};
// Only the capital H is listed.
inline constexpr std::array<KeyMapping, 6> kMenuCharacters = {{
    {'8', kCmdUp}, {'2', kCmdDown}, {'6', kCmdRight}, {'4', kCmdLeft},
    {kKeyEnter, kCmdEnter}, {'H', kCmdH},
}};
// F5 is here and F8 is not, the reverse of kMenuExtended, so either key tells the two sets apart.
inline constexpr std::array<KeyMapping, 6> kFunctionExtended = {{
    {kScanF1, kCmdF1}, {kScanF2, kCmdF2}, {kScanF3, kCmdF3},
    {kScanF4, kCmdF4}, {kScanF5, kCmdF5}, {kScanF10, kCmdF10},
}};
// Each set carries its own number because that is not its position: set 10 is at index 1. Its
// empty characters list leaves even Enter unmapped.
inline constexpr std::array<KeySet, 2> kKeySets = {{
    {.number = kMenuKeys, .extended = kMenuExtended, .characters = kMenuCharacters},
    {.number = kFunctionKeys, .extended = kFunctionExtended, .characters = {}},
}};

// Column and row width go together: 31 characters from column 44 end at 74, and the exit prompt's
// 37 from column 42 end at 78, within 80 columns.
inline constexpr std::array<Prompt, 4> kPrompts = {{
    {.defined = true, .hides_cursor = false, .column = 44, .bright = false,
     .rows = {kBlank31, kBlank31, kBlank31}, .last_row_alert = false},
    {.defined = true, .hides_cursor = true, .column = 44, .bright = true,
     .rows = {"Press F2 to go on              ", kBlank31, " F2-GO ON      F10-STAY        "},
     .last_row_alert = false},
    {.defined = true, .hides_cursor = true, .column = 42, .bright = true,
     .rows = {"  Leave the test program now ?  (F2) ", "                                     ",
              "      F2-LEAVE     F10-STAY          "},
     .last_row_alert = false},
    {.defined = true, .hides_cursor = true, .column = 44, .bright = true,
     .rows = {kBlank31, kBlank31, "Busy With The Bus.                 "}, .last_row_alert = true},
}};

// This stands last because it refers to the tables above. Its designated initializers must keep
// the order in which ShellTables declares its members, or it will not compile.
inline constexpr ShellTables kTables = {
    .program_title = "TEST Program",
    .model_line = "Test Model 1",
    .screen_titles = kTitles,
    .menu_pages = kPages,
    .key_number_row = "   F1      F2      F3      F4      F5      F6      F7      F8      F9     F10   ",
    .key_bars = kKeyBars,
    .key_sets = kKeySets,
    .prompts = kPrompts,
    .version_page = kVersionPage,
    .install_missing_alert = kMissingAlert,
    .install_default_program_directory = kDefaultProgramDirectory,
    .bus_result_key_line = kKeyLine,
    .bus_result_clears_alert = false,
    .exit_prompt = kExitPrompt,
};

}  // namespace shell_test

#endif  // SHELL_SHELL_TEST_TABLES_H_
