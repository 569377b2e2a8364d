// The PC's console as the full-screen programs see it: the screen, the
// keyboard, the speaker and the equipment word, with the terminal behind the
// screen and keyboard. A program without a screen has none; a test builds it
// with a scripted terminal.
//
// Waiting never spins: a loop that draws a prompt until a key is waiting lets
// the process sleep until input arrives or a short interval has passed, and
// the screen is brought up to date first, so progress shows while a program
// is busy and reads no keys.
#ifndef CONSOLE_CONSOLE_H_
#define CONSOLE_CONSOLE_H_

#include <cstdint>

#include "console/esc_digit.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "platform/clock.h"
#include "platform/host_config.h"

// How long a look for a key may sleep when none is waiting. Long enough that
// a prompt redrawn in a loop costs nothing, short enough to feel immediate.
constexpr int kIdlePollMs = 250;
// The screen reaches the terminal at least this often while anything changes.
constexpr uint64_t kPresentIntervalUs = 30000;

// BIOS equipment word bits 4-5: the initial video mode.
constexpr uint16_t kEquipmentColor80 = 0x0020;
constexpr uint16_t kEquipmentMono80 = 0x0030;

struct Console {
  Screen screen;
  Keyboard keyboard;
  EscDigitKeys esc_digit;  // with KEYS = esc-digit, keys pass through here
  Terminal* terminal = nullptr;
  uint16_t equipment_word = kEquipmentColor80;
  int tone_hz = 0;             // the speaker's tone, 0 when silent
  int tones_started = 0;       // counts every tone, for tests
  uint64_t presented_generation = ~0ull;
  uint64_t last_present_us = 0;
};

// Sends the screen to the terminal if it changed since the last time; without
// a terminal (a program with no screen) there is nothing to send.
void PresentConsole(Console& c, Clock& clock);
// Like PresentConsole, but only when kPresentIntervalUs has passed since the
// last.
void PresentConsoleIfDue(Console& c, Clock& clock);

// True when a key is waiting, looking without any wait. With HOST.INI's
// KEYS = esc-digit an Esc is waiting only once the key after it, or a second
// without one, has shown what it was (console/esc_digit.h).
bool ConsoleKeyWaitingNow(Console& c, Clock& clock, HostKeys keys);
// The same, but when no key is waiting the screen is presented and the call
// sleeps up to kIdlePollMs for input first. Never takes the key.
bool ConsoleKeyPressed(Console& c, Clock& clock, HostKeys keys);

// A whole key: an extended key with its scan code (a 0 byte with a second
// byte waiting), or a character.
struct PcKey {
  bool extended;
  uint8_t code;  // the scan code of an extended key, else the character
};

// The PC speaker.
void StartConsoleTone(Console& c, int hz);
void StopConsoleTone(Console& c);

#endif  // CONSOLE_CONSOLE_H_
