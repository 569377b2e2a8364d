// Help pages from "ZN4HELP.DTA" in the current directory: a text file of
// seven-line topics, numbered by group and topic, so that the help can be
// changed without touching the programs.
#ifndef SHELL_HELP_H_
#define SHELL_HELP_H_

#include <cstdint>
#include <string_view>

#include "shell/shell.h"

constexpr std::string_view kHelpFileName = "ZN4HELP.DTA";
constexpr int kHelpTopicLines = 7;
constexpr int kHelpTopicsPerGroup = 12;
constexpr int kHelpGroupLines = kHelpTopicLines * kHelpTopicsPerGroup;
constexpr int kHelpGroups = 7;
// A topic is found by its group and its number inside the group: two kinds
// that are not to be swapped.
enum class HelpGroup : int16_t {};
enum class HelpTopic : int16_t {};
// Group 7 holds the menu pages' topics of both programs.
constexpr HelpGroup kHelpGroupMenus{7};
// Where a topic's lines stand: column 4 of rows 10 to 16.
constexpr int kHelpColumn = 4;
constexpr int kHelpFirstRow = 10;

// Line number of the first line of a topic (counted from 0).
constexpr int HelpTopicFirstLine(HelpGroup group, HelpTopic topic) {
  return kHelpGroupLines * (static_cast<int>(group) - 1) +
         kHelpTopicLines * static_cast<int>(topic) + 1;
}

// The topic stays up until a key is pressed; that key only dismisses it, and
// the screen is left clear for the caller to redraw. Without the help file: an alert on
// the screen as it is, and back at once.
void ShowHelp(Shell& sh, HelpGroup group, HelpTopic topic);

#endif  // SHELL_HELP_H_
