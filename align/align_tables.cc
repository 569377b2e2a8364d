#include "align/align_tables.h"

#include <array>

#include "platform/keyboard.h"
#include "shell/keys.h"

namespace {

constexpr std::string_view kHint = "Select Function Key F1 - F10   ";
constexpr std::string_view kBlank37 = "                                     ";

constexpr std::array<ScreenTitle, 7> kScreenTitles = {{
    {"VNL Help Menu             ", "Press Any Key to Return to Menu"},
    {"Service Alignment Menu    ", kHint},
    {"Repeater Alignment Menu   ", kHint},
    {"Secure Card Alignment Menu", kHint},
    {"Low Power Alignment Menu  ", kHint},
    {"Coded Dev Alignment Menu  ", kHint},
    {"Decrypt Audio Alignment Menu  ", kHint},
}};

constexpr std::array<MenuPage, 3> kMenuPages = {{
    {"Service Alignment Menu  ", "SYSTEM.HLP", 1, 10, 23, 10,
     {"F1  - HELP", "F2  - REPEATER ALIGNMENT: TX and RX", "F3  - SECURE CARD Adjustment",
      "F4  -", "F5  -", "F6  -", "F7  -", "F8  -", "F9  -", "F10 - EXIT/Return To Main Menu"}},
    {"Repeater Alignment Menu  ", "SYSTEM.HLP", 1, 10, 23, 10,
     {"F1  - HELP", "F2  - LOW POWER SETTING", "F3  -", "F4  -", "F5  -", "F6  -", "F7  -",
      "F8  -", "F9  -", "F10 - EXIT/Return To Service Align"}},
    {"Cloakwire Alignment Menu  ", "SYSTEM.HLP", 1, 10, 23, 10,
     {"F1  - HELP", "F2  - CODED DEVIATION ADJUSTMENT", "F3  - DECRYPTED AUDIO LEVEL ADJUSTMENT",
      "F4  -", "F5  -", "F6  -", "F7  -", "F8  -", "F9  -", "F10 - EXIT/Return To Service Align"}},
}};

constexpr std::array<KeyBarLabels, 3> kKeyBars = {{
    {"  HELP   REPEAT  SECURE                                                 RETURN  ",
     "         ALIGN    ADJ                                                   TO MAIN "},
    {"  HELP   LOPWR                                                          RETURN  ",
     "         ALIGN                                                          SERVICE "},
    {"  HELP   CODED   DECRYPT                                                RETURN  ",
     "          DEV     AUDIO                                                 SERVICE "},
}};

constexpr std::array<KeyMapping, 4> kThreeKeys = {{
    {kScanF1, kCmdF1}, {kScanF2, kCmdF2}, {kScanF3, kCmdF3}, {kScanF10, kCmdF10},
}};
constexpr std::array<KeyMapping, 3> kTwoKeys = {{
    {kScanF1, kCmdF1}, {kScanF2, kCmdF2}, {kScanF10, kCmdF10},
}};

constexpr std::array<KeySet, 2> kKeySets = {{
    {kAlignKeySetThree, kThreeKeys, {}},
    {kAlignKeySetTwo, kTwoKeys, {}},
}};

// Kinds 1 to 4 are rptprog's; rptalign draws nothing for them.
constexpr Prompt kNone = {false, false, 0, false, {}, false};
constexpr std::array<Prompt, 7> kPrompts = {{
    {true, false, 42, false, {kBlank37, kBlank37, kBlank37}, false},
    kNone, kNone, kNone, kNone,
    {true, true, 42, true,
     {"   Alignment Value Was Changed But   ", "           Has Not Been Saved.       ",
      "   F2-ABORT EXIT   F10-EXIT/NO SAVE  "}, false},
    {true, true, 42, true,
     {"   Leave the alignment program now ? ", kBlank37,
      "      F2-EXIT      F10-ABORT EXIT    "}, false},
}};

}  // namespace

const ShellTables kAlignTables = {
    "KESTRANE Varnello ",
    "Portable Repeater   Model:K4410/11RT",
    kScreenTitles,
    kMenuPages,
    "   F1      F2      F3      F4      F5      F6      F7      F8      F9     F10   ",
    kKeyBars,
    kKeySets,
    kPrompts,
    0,
    "Installation file not found",
    "",
    "Press Any Key To Continue           ",
    true,
    kAlignPromptExit,
};
