// The host computer as the full-screen programs see it: the core's host
// record with the serial ports (serial/serial_port.h) and the console
// (console/console.h) in one record per program run; tests build it fresh
// with a scripted terminal and a virtual clock. The core takes only its own
// part of it; the procedures here are the ones that need both.
//
// Every sleep first brings the terminal up to date when the screen changed,
// so progress shows while a program is busy and reads no keys.
#ifndef SHELL_PLATFORM_H_
#define SHELL_PLATFORM_H_

#include <cstdint>

#include "console/console.h"
#include "serial/bus_hold.h"
#include "serial/serial_port.h"

struct Platform : BusHost, Console {};

// Sleeps until the monotonic time t, presenting the screen first when due.
void SleepUntil(Platform& p, uint64_t t);
// The console library's plain delay.
void SleepMs(Platform& p, unsigned ms);
// Waits ms milliseconds by the time of day, counted across a minute's end,
// as the programs' own delay has always measured it.
void DelayByTimeOfDay(Platform& p, uint16_t ms);

// Sends the screen to the terminal if it changed since the last time.
void Present(Platform& p);
// Like Present, but only when kPresentIntervalUs has passed since the last.
void PresentIfDue(Platform& p);

// True when a key is waiting. When none is, the screen is presented and the
// call sleeps up to kIdlePollMs for input first. Never takes the key.
bool KeyPressed(Platform& p);
// True when a key is waiting, looking without any wait.
bool KeyWaitingNow(Platform& p);
// Takes the next keyboard byte, waiting as long as it takes.
uint8_t ReadKeyByte(Platform& p);
// Takes the next key, waiting as long as it takes.
PcKey ReadPcKey(Platform& p);

// The PC speaker.
void StartTone(Platform& p, int hz);
void StopTone(Platform& p);

#endif  // SHELL_PLATFORM_H_
