// The host computer as the programs see it: the screen, the keyboard, the
// clock, the speaker and the equipment word, with the terminal behind the
// screen and keyboard. One record per program run; tests build it fresh with
// a scripted terminal and a virtual clock.
//
// Waiting never spins: a loop that draws a prompt until a key is waiting lets
// the process sleep until input arrives or a short interval has passed, and
// every sleep first brings the terminal up to date when the screen changed,
// so progress shows while a program is busy and reads no keys.
#ifndef PLATFORM_PLATFORM_H_
#define PLATFORM_PLATFORM_H_

#include <cstdint>

#include "platform/clock.h"
#include "console/esc_digit.h"
#include "platform/files.h"
#include "platform/host_config.h"
#include "console/keyboard.h"
#include "serial/realtime.h"
#include "console/screen.h"
#include "serial/serial_port.h"
#include "console/terminal.h"

// How long a look for a key may sleep when none is waiting. Long enough that
// a prompt redrawn in a loop costs nothing, short enough to feel immediate.
constexpr int kIdlePollMs = 250;
// The screen reaches the terminal at least this often while anything changes.
constexpr uint64_t kPresentIntervalUs = 30000;

// BIOS equipment word bits 4-5: the initial video mode.
constexpr uint16_t kEquipmentColor80 = 0x0020;
constexpr uint16_t kEquipmentMono80 = 0x0030;

struct Platform {
  Screen screen;
  Keyboard keyboard;
  EscDigitKeys esc_digit;  // with KEYS = esc-digit, keys pass through here
  Terminal* terminal = nullptr;
  Clock* clock = nullptr;
  HostConfig host;
  FileSystem files;
  SerialPorts serial;
  RealtimeState realtime;  // asked for while a bus line is open, when wanted
  uint16_t equipment_word = kEquipmentColor80;
  int tone_hz = 0;             // the speaker's tone, 0 when silent
  int tones_started = 0;       // counts every tone, for tests
  uint64_t presented_generation = ~0ull;
  uint64_t last_present_us = 0;
};

uint64_t NowMicros(Platform& p);

// Sleeps until the monotonic time t, presenting the screen first when due.
void SleepUntil(Platform& p, uint64_t t);
// The console library's plain delay.
void SleepMs(Platform& p, unsigned ms);
// Waits ms milliseconds by the time of day, counted across a minute's end,
// as the programs' own delay has always measured it.
void DelayByTimeOfDay(Platform& p, uint16_t ms);

// Sends the screen to the terminal if it changed since the last time; without
// a terminal (a program with no screen) there is nothing to send.
void Present(Platform& p);
// Like Present, but only when kPresentIntervalUs has passed since the last.
void PresentIfDue(Platform& p);

// True when a key is waiting. When none is, the screen is presented and the
// call sleeps up to kIdlePollMs for input first. Never takes the key. With
// HOST.INI's KEYS = esc-digit an Esc is waiting only once the key after it,
// or a second without one, has shown what it was (console/esc_digit.h).
bool KeyPressed(Platform& p);
// True when a key is waiting, looking without any wait.
bool KeyWaitingNow(Platform& p);
// Takes the next keyboard byte, waiting as long as it takes.
uint8_t ReadKeyByte(Platform& p);

// A whole key: an extended key with its scan code (a 0 byte with a second
// byte waiting), or a character.
struct PcKey {
  bool extended;
  uint8_t code;  // the scan code of an extended key, else the character
};
// Takes the next key, waiting as long as it takes.
PcKey ReadPcKey(Platform& p);

// What masking the processor's interrupts around a bus request stands for
// on this host: the job-control stops (Ctrl+Z) wait until the request is
// over, so the program is never stopped holding the repeater's busy line.
void MaskInterrupts(Platform& p);
void UnmaskInterrupts(Platform& p);

// The bus line was set up for use or put back: while one is open the
// program runs at the lowest latency the host grants and HOST.INI's LATENCY
// allows (serial/realtime.h).
void BusLineOpened(Platform& p);
void BusLineClosed(Platform& p);

// The PC speaker.
void StartTone(Platform& p, int hz);
void StopTone(Platform& p);

#endif  // PLATFORM_PLATFORM_H_
