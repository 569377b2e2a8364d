/*
 * Holds rptalign's screen texts, key sets and prompts as constant tables and gathers them in
 * kAlignTables, the one object the rest of the program sees. The shared shell routines pick
 * entries by number, so the order of the tables matters: screen titles and prompts stand at their
 * own number, menu pages and key bars at the page number less one. Key sets carry their number
 * with them. Texts are padded because one is drawn over another.
 */
#include "align/align_tables.h"

#include <array>

#include "console/keyboard.h"
#include "shell/keys.h"

namespace {

// Padded to 31 characters, the width of the help screen's hint, so either one fully covers the
// other.
constexpr std::string_view kHint = "Select Function Key F1 - F10   ";
// As wide as a prompt row, so writing it wipes out whatever prompt stood there.
constexpr std::string_view kBlank37 = "                                     ";

// The last title is 30 wide, the others 26. Drawn over it without clearing, a 26-wide title would
// leave the "nu" of its "Menu" standing.
constexpr std::array<ScreenTitle, 7> kScreenTitles = {{
    {"VNL Help Menu             ", "Press Any Key to Return to Menu"},
    {"Service Alignment Menu    ", kHint},
    {"Repeater Alignment Menu   ", kHint},
    {"Secure Card Alignment Menu", kHint},
    {"Low Power Alignment Menu  ", kHint},
    {"Coded Dev Alignment Menu  ", kHint},
    {"Decrypt Audio Alignment Menu  ", kHint},
}};

// Line i goes to row first_row + i, so F10 stands on row 19. The header shows the text from
// kScreenTitles, not the title given here: page 3 appears as Secure Card Alignment Menu.
constexpr std::array<MenuPage, 3> kMenuPages = {{
    {.title = "Service Alignment Menu  ", .help_name = "SYSTEM.HLP",
     .tag = 1, .line_count = 10, .column = 23, .first_row = 10,
     .lines = {"F1  - HELP", "F2  - REPEATER ALIGNMENT: TX and RX", "F3  - SECURE CARD Adjustment",
      "F4  -", "F5  -", "F6  -", "F7  -", "F8  -", "F9  -", "F10 - EXIT/Return To Main Menu"}},
    {.title = "Repeater Alignment Menu  ", .help_name = "SYSTEM.HLP",
     .tag = 1, .line_count = 10, .column = 23, .first_row = 10,
     .lines = {"F1  - HELP", "F2  - LOW POWER SETTING", "F3  -", "F4  -", "F5  -", "F6  -", "F7  -",
      "F8  -", "F9  -", "F10 - EXIT/Return To Service Align"}},
    {.title = "Cloakwire Alignment Menu  ", .help_name = "SYSTEM.HLP",
     .tag = 1, .line_count = 10, .column = 23, .first_row = 10,
     .lines = {"F1  - HELP", "F2  - CODED DEVIATION ADJUSTMENT", "F3  - DECRYPTED AUDIO LEVEL ADJUSTMENT",
      "F4  -", "F5  -", "F6  -", "F7  -", "F8  -", "F9  -", "F10 - EXIT/Return To Service Align"}},
}};

// Both rows are 80 characters with eight to a key, so a label must keep its place to stay under
// its number in key_number_row.
constexpr std::array<KeyBarLabels, 3> kKeyBars = {{
    {"  HELP   REPEAT  SECURE                                                 RETURN  ",
     "         ALIGN    ADJ                                                   TO MAIN "},
    {"  HELP   LOPWR                                                          RETURN  ",
     "         ALIGN                                                          SERVICE "},
    {"  HELP   CODED   DECRYPT                                                RETURN  ",
     "          DEV     AUDIO                                                 SERVICE "},
}};

// A key that is not listed is refused with a beep, and so is every character key, since the sets
// give no characters.
constexpr std::array<KeyMapping, 4> kThreeKeys = {{
    {kScanF1, kCmdF1}, {kScanF2, kCmdF2}, {kScanF3, kCmdF3}, {kScanF10, kCmdF10},
}};
constexpr std::array<KeyMapping, 3> kTwoKeys = {{
    {kScanF1, kCmdF1}, {kScanF2, kCmdF2}, {kScanF10, kCmdF10},
}};

constexpr std::array<KeySet, 2> kKeySets = {{
    {.number = kAlignKeySetThree, .extended = kThreeKeys, .characters = {}},
    {.number = kAlignKeySetTwo, .extended = kTwoKeys, .characters = {}},
}};

// Kinds 1 to 4 are rptprog's; rptalign draws nothing for them.
constexpr Prompt kNone = {
    .defined = false, .hides_cursor = false, .column = 0, .bright = false, .rows = {},
    .last_row_alert = false};
// The four empty entries keep the unsaved prompt at 5 and the exit prompt at 6; taking one out
// would shift both. Kind 0 blanks the same three rows.
constexpr std::array<Prompt, 7> kPrompts = {{
    {.defined = true, .hides_cursor = false, .column = 42, .bright = false,
     .rows = {kBlank37, kBlank37, kBlank37}, .last_row_alert = false},
    kNone, kNone, kNone, kNone,
    {.defined = true, .hides_cursor = true, .column = 42, .bright = true,
     .rows = {"   Alignment Value Was Changed But   ", "           Has Not Been Saved.       ",
              "   F2-ABORT EXIT   F10-EXIT/NO SAVE  "},
     .last_row_alert = false},
    {.defined = true, .hides_cursor = true, .column = 42, .bright = true,
     .rows = {"   Leave the alignment program now ? ", kBlank37,
              "      F2-EXIT      F10-ABORT EXIT    "},
     .last_row_alert = false},
}};

}  // namespace

// A const object is private to its file by default; the extern declaration in the included header
// is what makes this one visible elsewhere. Pages count from 1, so version_page 0 matches none and
// no controller version is drawn.
const ShellTables kAlignTables = {
    .program_title = "KESTRANE Varnello ",
    .model_line = "Portable Repeater   Model:K4410/11RT",
    .screen_titles = kScreenTitles,
    .menu_pages = kMenuPages,
    .key_number_row = "   F1      F2      F3      F4      F5      F6      F7      F8      F9     F10   ",
    .key_bars = kKeyBars,
    .key_sets = kKeySets,
    .prompts = kPrompts,
    .version_page = MenuPageNumber{0},
    .install_missing_alert = "Installation file not found",
    .install_default_program_directory = "",
    .bus_result_key_line = "Press Any Key To Continue           ",
    .bus_result_clears_alert = true,
    .exit_prompt = kAlignPromptExit,
};
