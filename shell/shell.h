// What the screen routines both programs share work on: the platform, the
// running program's tables of texts, pages, keys and prompts, and the
// controller version rptprog shows. Keeping every text in the program's
// tables lets one set of routines serve both programs.
#ifndef SHELL_SHELL_H_
#define SHELL_SHELL_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bus/controller_version.h"
#include "shell/platform.h"

// The numbers a program gives its screens, menu pages, key sets and prompt
// kinds. Each is a type of its own, so that one can never be passed for
// another; a program names its values as constants of these types.
enum class ScreenNumber : int16_t {};
enum class MenuPageNumber : int16_t {};
enum class KeySetNumber : int16_t {};
enum class PromptKind : int16_t {};

// Header texts of a numbered screen: title at column 3 of row 4, prompt at
// column 44 of row 2.
struct ScreenTitle {
  std::string_view title;
  std::string_view prompt;
};

struct MenuPage {
  std::string_view title;      // not read: the header takes DrawScreenTitle's
  std::string_view help_name;  // not read: help comes from the help file
  int16_t tag;                 // not read
  int16_t line_count;
  int16_t column;
  int16_t first_row;
  std::array<std::string_view, 10> lines;  // line n belongs to key Fn
};

// Rows 23 and 24 of a page's function-key bar; row 22 is the program's.
struct KeyBarLabels {
  std::string_view row23;
  std::string_view row24;
};

struct KeyMapping {
  uint8_t key;   // scan code of an extended key, or the upper-case character
  uint8_t code;  // the CommandCode returned for it
};

struct KeySet {
  KeySetNumber number;
  std::span<const KeyMapping> extended;
  std::span<const KeyMapping> characters;
};

// A PromptKind: three rows at (column, 3..5) in one style. With
// last_row_alert the third row is written by ShowAlert, blinking.
struct Prompt {
  bool defined;
  bool hides_cursor;
  int16_t column;
  bool bright;
  std::array<std::string_view, 3> rows;
  bool last_row_alert;
};

struct ShellTables {
  std::string_view program_title;
  std::string_view model_line;
  std::span<const ScreenTitle> screen_titles;  // by ScreenNumber
  std::span<const MenuPage> menu_pages;        // page p at index p - 1
  std::string_view key_number_row;             // row 22 of every menu page
  std::span<const KeyBarLabels> key_bars;      // page p at index p - 1
  std::span<const KeySet> key_sets;
  std::span<const Prompt> prompts;             // by PromptKind
  MenuPageNumber version_page;  // the menu page that shows the controller version, or 0
  // Installation file: the alert when it is missing, and the program
  // directory to assume then (empty: none).
  std::string_view install_missing_alert;
  std::string_view install_default_program_directory;
  // Bus results: the line that asks for a key, and whether the alert line is
  // blanked once the key has come.
  std::string_view bus_result_key_line;
  bool bus_result_clears_alert;
  // The PromptKind that Ctrl+C asks with, wherever the program is: F2 ends
  // the program, F10 or Esc goes back.
  PromptKind exit_prompt;
};

struct Shell {
  Platform* platform;
  const ShellTables* tables;
  ControllerVersion controller_version;
  // A notice that must outlive the screen that raised it (a device gone
  // during a transfer): the next screen title puts it back on row 25, once.
  std::string notice_for_next_screen = {};
};

inline Screen& ScreenOf(Shell& sh) { return sh.platform->screen; }

#endif  // SHELL_SHELL_H_
