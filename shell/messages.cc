/*
 * Sets colours and cursor on the shell's Screen and then puts text cut or fitted to length, so the
 * colours set last stay in force for whoever writes next. ShowPrompt and ShowInputError build on
 * WriteAt, while ShowAlert and ShowNotice end by going back to a light grey foreground with the
 * cursor at (1, 1). A prompt's third row can take the ShowAlert path instead. FitNotice and
 * InputErrorMessage only work out text and touch no screen.
 */
#include "shell/messages.h"

#include <array>
#include <string>

#include "shell/cursor.h"

namespace {

struct InputError {
  InputErrorCode code;
  std::string_view message;
};

// Each message is 36 characters, so that it covers whatever stood there.
constexpr std::array<InputError, 8> kInputErrors = {{
    {kErrInvalidKey, "     Invalid Key Pressed !          "},
    {kErrAlphanumericOnly, "   Alphanumeric Key input only !    "},
    {kErrUseArrows, "      Use UP/DOWN Arrow Keys !      "},
    {kErrTypeNumeric, "  Type numeric value     !          "},
    {kErrModesOutOfRange, "Maximum # of Modes Out of Range     "},
    {kErrOptionNotAvailable, "Option Not Available For This Model "},
    {kErrEepromCorrupted, "EEPROM Corrupted !  Data modified   "},
    {kErrNameTooLong, "Maximum # of characters (8) exceeded"},
}};

struct Style {
  uint8_t fg;
  uint8_t bg;
};

// Indexed by bright * 2 + inverse.
constexpr std::array<Style, 4> kStyles = {{
    {kLightGray, kBlack},
    {kBlack, kLightGray},
    {kWhite, kBlack},
    {kBlue, kWhite},  // a white background shows as light grey
}};

std::string_view Cut(std::string_view text) { return text.substr(0, kMaxScreenText); }

void SetColours(Screen& s, uint8_t fg, uint8_t bg) {
  SetTextColor(s, fg);
  SetTextBackground(s, bg);
}

}  // namespace

std::string FitNotice(std::string_view text, size_t room) {
  constexpr size_t kHead = 20;
  constexpr size_t kLeastPath = 6;
  constexpr std::string_view kCut = "...";
  if (text.size() <= room) return std::string(text);
  // "COM1 = /a/long/path: why": the path gives way, most of all its start,
  // so that what comes before it and the whole reason both stay.
  const size_t path = text.find('/');
  // Without a slash npos is carried on as the reason, which skips the path cut below.
  const size_t reason = path == std::string_view::npos ? path : text.find(": ", path);
  if (reason != std::string_view::npos) {
    // With "COM1 = " (7), a path of 85, ": no such device" (16) and room 79, fixed is 26 and keep
    // 53: the path gives its first 17 and last 36 characters. The text is longer than room here,
    // so the path is longer than keep and the two pieces cannot overlap.
    const size_t fixed = path + (text.size() - reason) + kCut.size();
    if (fixed + kLeastPath <= room) {
      const size_t keep = room - fixed;
      const size_t head = keep / 3;
      std::string out(text.substr(0, path + head));
      out += kCut;
      out += text.substr(reason - (keep - head));
      return out;
    }
  }
  // Keeps the unsigned subtraction below from wrapping; at room 24 one character of the end
  // remains.
  if (room <= kHead + kCut.size()) return std::string(text.substr(0, room));
  std::string out(text.substr(0, kHead));
  out += kCut;
  out += text.substr(text.size() - (room - kHead - kCut.size()));
  return out;
}

std::string_view InputErrorMessage(InputErrorCode code) {
  for (const InputError& e : kInputErrors) {
    if (e.code == code) return e.message;
  }
  return {};
}

void WriteAt(Shell& sh, std::string_view text, int col, int row, bool bright, bool inverse) {
  Screen& s = ScreenOf(sh);
  const Style& st = kStyles[(bright ? 2 : 0) + (inverse ? 1 : 0)];
  SetColours(s, st.fg, st.bg);
  GotoXY(s, col, row);
  PutText(s, Cut(text));
}

void ShowAlert(Shell& sh, std::string_view text) {
  Screen& s = ScreenOf(sh);
  SetColours(s, kWhite | kBlink, kBlack);
  GotoXY(s, kAlertColumn, kAlertRow);
  PutText(s, Cut(text));
  // The background is black already, so only the foreground, and the blink with it, has to be
  // reset.
  SetTextColor(s, kLightGray);
  GotoXY(s, 1, 1);
}

void ShowNotice(Shell& sh, std::string_view whole) {
  Screen& s = ScreenOf(sh);
  // The limit of 79 also keeps the start column on the screen: 40 - 79 / 2 is 1, while 80
  // characters would give 0.
  const std::string fitted = FitNotice(whole, kMaxScreenText);
  const std::string_view text = fitted;
  SetColours(s, kWhite, kBlack);
  GotoXY(s, 1, kScreenRows);
  PutText(s, std::string(kScreenColumns, ' '));
  // round(40 - length / 2) with halves rounded up.
  GotoXY(s, 40 - static_cast<int>(text.size() / 2), kScreenRows);
  PutText(s, text);
  SetTextColor(s, kLightGray);
  GotoXY(s, 1, 1);
}

void ShowPrompt(Shell& sh, PromptKind kind) {
  const auto& prompts = sh.tables->prompts;
  const int index = static_cast<int16_t>(kind);
  if (index < 0 || static_cast<size_t>(index) >= prompts.size()) return;
  const Prompt& pr = prompts[static_cast<size_t>(index)];
  if (!pr.defined) return;
  if (pr.hides_cursor) SetCursor(sh, 0);
  for (int i = 0; i < 3; ++i) {
    // The alert row ignores the prompt's column and brightness, since ShowAlert has its own place
    // and style.
    if (i == 2 && pr.last_row_alert) {
      ShowAlert(sh, pr.rows[2]);
    } else {
      WriteAt(sh, pr.rows[static_cast<size_t>(i)], pr.column, 3 + i, pr.bright, false);
    }
  }
}

// The message is written after the tone, so it is not yet on the screen that SleepMs may present.
// A code without a message still beeps and hides the cursor, but leaves the colours alone.
void ShowInputError(Shell& sh, InputErrorCode code) {
  StartTone(*sh.platform, 200);
  SleepMs(*sh.platform, 100);
  SetCursor(sh, 0);
  StopTone(*sh.platform);
  std::string_view message = InputErrorMessage(code);
  if (!message.empty()) WriteAt(sh, message, kAlertColumn, kAlertRow, false, false);
}
