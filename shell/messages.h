// How every screen speaks to the technician: styled text, the blinking
// alert, the notice line, the program's fixed prompts, the input-error
// message with its beep and the Y/N question. Each writes fixed-width text
// into a fixed place and clears nothing first, so what it covers is exactly
// what it replaces.
#ifndef SHELL_MESSAGES_H_
#define SHELL_MESSAGES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/shell.h"

// The alert position: column 44 of row 5.
constexpr int kAlertColumn = 44;
constexpr int kAlertRow = 5;
// Screen texts are cut to this many characters before they are written.
constexpr size_t kMaxScreenText = 79;

// The input-error codes both programs share; a code has its message.
enum class InputErrorCode : int16_t {
  kErrInvalidKey = 0,
  kErrAlphanumericOnly = 1,
  kErrUseArrows = 2,
  kErrTypeNumeric = 3,
  kErrModesOutOfRange = 4,
  kErrOptionNotAvailable = 5,
  kErrEepromCorrupted = 6,
  kErrNameTooLong = 8,
};
using enum InputErrorCode;

// The message of an input-error code, or an empty view when it has none.
std::string_view InputErrorMessage(InputErrorCode code);

// Styles: normal light grey on black; bright white on black; inverse black on
// light grey; bright inverse blue on light grey. Leaves the style's colours set.
void WriteAt(Shell& sh, std::string_view text, int col, int row, bool bright, bool inverse);

// Blinking white at the alert position; then light grey, cursor at (1, 1).
void ShowAlert(Shell& sh, std::string_view text);
// text as it fits in room characters: one longer loses its middle, not its
// end, so that the start (which port, which file) and the reason at the end
// both stay, joined by "...". Where a path runs up to the ": " before the
// reason, only the path is shortened (its end, the device or file name,
// kept the longer).
std::string FitNotice(std::string_view text, size_t room);

// White on black, centred on a blanked row 25, fitted by FitNotice to
// kMaxScreenText; then as ShowAlert.
void ShowNotice(Shell& sh, std::string_view text);
// The program's PromptKind table; an unknown kind draws nothing.
void ShowPrompt(Shell& sh, PromptKind kind);
// A 200 Hz tone of 100 ms, then the code's message at the alert position.
void ShowInputError(Shell& sh, InputErrorCode code);

#endif  // SHELL_MESSAGES_H_
