// Reading keys and giving feedback: flushing typed-ahead keys, the
// command-key reader behind every menu page, the questions answered by a
// key, the delay and the beep. The cursor is shell/cursor.h's.
#ifndef SHELL_KEYS_H_
#define SHELL_KEYS_H_

#include <cstdint>

#include "shell/cursor.h"
#include "shell/shell.h"

// CommandCode: what ReadCommandKey returns.
enum CommandCode : int16_t {
  kCmdUp = 0,      // the digit 8
  kCmdDown = 1,    // the digit 2
  kCmdRight = 2,   // the digit 6
  kCmdLeft = 3,    // the digit 4
  kCmdEnter = 8,
  kCmdH = 11,
  kCmdF1 = 18,     // F1 = 18 ... F10 = 27
  kCmdF2 = 19, kCmdF3 = 20, kCmdF4 = 21, kCmdF5 = 22,
  kCmdF6 = 23, kCmdF7 = 24, kCmdF8 = 25, kCmdF9 = 26, kCmdF10 = 27,
};

// Upper case for the letters a to z only, as keys are converted.
constexpr uint8_t UpCase(uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
}

// Ctrl+C as the terminal hands it on (platform/exit_guard.h).
constexpr uint8_t kKeyCtrlC = 3;

// Drops up to 15 keys typed ahead, as many as the BIOS buffer holds. A
// Ctrl+C among them stays, so that one typed during a bus request is asked
// about once the request is over.
void FlushKeyboard(Shell& sh);

// Ctrl+C: asks the program's exit question over whatever is on the screen.
// F2 ends the program at once with exit status 0 (nothing is saved, as
// after F10 and F2 on the main menu); F10 or Esc puts the screen back as it
// was and returns. Other keys are ignored.
void AskToEndProgram(Shell& sh);
// The question itself: draws prompt until a key is waiting and takes it;
// true for end_scan, false for back_scan or Esc (the screen put back as it
// was); every other key is ignored.
bool ExitQuestionEnds(Shell& sh, PromptKind prompt, uint8_t end_scan, uint8_t back_scan);
// Clears the screen, shows the cursor and ends the program as its main does:
// the serial ports closed, the terminal put back, then status 0, or 1 after
// any warning of the close on stderr.
[[noreturn]] void EndProgram(Shell& sh);
// A whole key, as ReadPcKey; a Ctrl+C is asked about and never returned.
PcKey ReadShellKey(Shell& sh);
// As KeyPressed, but a waiting Ctrl+C is taken and asked about (false).
bool ShellKeyPressed(Shell& sh);
// Drops keys typed ahead, then waits for a key that the key set knows and
// returns its code; every other key gets ShowInputError(0) and the wait goes on.
int16_t ReadCommandKey(Shell& sh, KeySetNumber key_set);
// Waits ms milliseconds by the time of day, counted across a minute's end.
void DelayMs(Shell& sh, uint16_t ms);
// A 200 Hz tone of 100 ms.
void Beep(Shell& sh);
// Waits for Y or N in either case; every other key is ignored.
bool AskYesNo(Shell& sh);
// Keeps the prompt up until a key is pressed and takes that one key: true
// for F2, which confirms every prompt of this sort.
bool PromptAnsweredWithF2(Shell& sh, PromptKind kind);

#endif  // SHELL_KEYS_H_
