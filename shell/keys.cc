/*
 * Keys come from the platform's keyboard buffer, where an extended key is a zero byte followed by
 * its scan code. ReadShellKey and ShellKeyPressed filter out Ctrl+C and divert it to the exit
 * question, and the command, yes/no and prompt readers are built on them. The exit question itself
 * reads raw keys, so a Ctrl+C typed there is ignored rather than asking again.
 */
#include "shell/keys.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>
#include <span>

#include "console/terminal_guard.h"
#include "serial/serial_port.h"
#include "shell/messages.h"

namespace {

const KeySet* FindKeySet(const Shell& sh, KeySetNumber number) {
  for (const KeySet& ks : sh.tables->key_sets) {
    if (ks.number == number) return &ks;
  }
  return nullptr;
}

// The first match wins; on a miss code is left untouched.
bool Lookup(std::span<const KeyMapping> map, uint8_t key, int16_t* code) {
  for (const KeyMapping& m : map) {
    if (m.key == key) {
      *code = m.code;
      return true;
    }
  }
  return false;
}

}  // namespace

void FlushKeyboard(Shell& sh) {
  Platform& p = *sh.platform;
  bool interrupt = false;
  // Counts keys, not bytes: an extended key uses one turn for its two bytes.
  for (int i = 0; i < 15; ++i) {
    if (!KeyWaitingNow(p)) break;
    uint8_t b = KeyboardTakeByte(p.keyboard);
    if (b == 0 && KeyboardHasByte(p.keyboard)) {
      KeyboardTakeByte(p.keyboard);  // the scan code belongs to the same key
    } else if (b == kKeyCtrlC) {
      interrupt = true;
    }
  }
  // Put back after the loop, since inside it the next turn would take it again. Several Ctrl+C
  // become one.
  if (interrupt) KeyboardPushChar(p.keyboard, kKeyCtrlC);
}

void EndProgram(Shell& sh) {
  Platform& p = *sh.platform;
  ClearScreen(ScreenOf(sh));
  SetCursor(sh, 1);
  Present(p);
  // As main ends: the last write-back while its failure can be told, the
  // terminal put back, then the warnings.
  CloseSerialPorts(p);
  std::vector<std::string> lost = TakeSerialWarnings(p);
  p.terminal = nullptr;
  ExitGuardEndTerminalNow();
  std::exit(ReportWarningsAtExit(program_invocation_short_name, lost));
}

bool ExitQuestionEnds(Shell& sh, PromptKind prompt, uint8_t end_scan, uint8_t back_scan) {
  Platform& p = *sh.platform;
  Screen& s = ScreenOf(sh);
  // Copied before the prompt is drawn, so that declining can restore the whole screen.
  const Screen saved = s;
  Beep(sh);
  for (;;) {
    do {
      ShowPrompt(sh, prompt);
    } while (!KeyPressed(p));
    PcKey key = ReadPcKey(p);
    if (key.extended && key.code == end_scan) return true;
    if ((key.extended && key.code == back_scan) || (!key.extended && key.code == kKeyEsc)) break;
  }
  // Restoring the copy brings back its old generation too, so the current one is kept aside and
  // raised by one.
  const uint64_t generation = s.generation;
  s = saved;
  s.generation = generation + 1;  // drawn again as it was
  return false;
}

void AskToEndProgram(Shell& sh) {
  if (ExitQuestionEnds(sh, sh.tables->exit_prompt, kScanF2, kScanF10)) EndProgram(sh);
}

PcKey ReadShellKey(Shell& sh) {
  for (;;) {
    PcKey key = ReadPcKey(*sh.platform);
    if (key.extended || key.code != kKeyCtrlC) return key;
    AskToEndProgram(sh);
  }
}

bool ShellKeyPressed(Shell& sh) {
  Platform& p = *sh.platform;
  if (!KeyPressed(p)) return false;
  // KeyPressed returned true, so there is a front byte to look at. An extended key shows its
  // leading zero here, so a scan code of 3 is not mistaken for Ctrl+C.
  if (p.keyboard.buffer.front() != kKeyCtrlC) return true;
  KeyboardTakeByte(p.keyboard);
  AskToEndProgram(sh);
  return false;
}

int16_t ReadCommandKey(Shell& sh, KeySetNumber key_set) {
  // The number must belong to a key set in the tables: with a null set every key is refused and
  // the wait goes on.
  const KeySet* ks = FindKeySet(sh, key_set);
  FlushKeyboard(sh);
  for (;;) {
    PcKey key = ReadShellKey(sh);
    int16_t code = 0;
    if (ks != nullptr) {
      // Character tables are searched in upper case, so h finds H. Scan codes go in unchanged,
      // because UpCase would alter those from 97 to 122.
      if (key.extended ? Lookup(ks->extended, key.code, &code)
                       : Lookup(ks->characters, UpCase(key.code), &code)) {
        return code;
      }
    }
    ShowInputError(sh, kErrInvalidKey);
  }
}

void DelayMs(Shell& sh, uint16_t ms) { DelayByTimeOfDay(*sh.platform, ms); }

void Beep(Shell& sh) {
  StartTone(*sh.platform, 200);
  DelayMs(sh, 100);
  StopTone(*sh.platform);
}

bool PromptAnsweredWithF2(Shell& sh, PromptKind kind) {
  Platform& p = *sh.platform;
  do {
    ShowPrompt(sh, kind);
  } while (!ShellKeyPressed(sh));
  PcKey key = ReadPcKey(p);
  return key.extended && key.code == kScanF2;
}

bool AskYesNo(Shell& sh) {
  for (;;) {
    PcKey key = ReadShellKey(sh);
    uint8_t up = UpCase(key.code);
    if (up == 'Y') return true;
    if (up == 'N') return false;
  }
}
