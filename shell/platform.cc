/*
 * Hands the one Platform record to the console functions together with its own clock and keys, so
 * waiting, key reading and drawing share one time source and one screen. Both millisecond delays
 * end in SleepUntil, which presents the screen before it sleeps.
 */
#include "shell/platform.h"

void Present(Platform& p) { PresentConsole(p, *p.clock); }

void PresentIfDue(Platform& p) { PresentConsoleIfDue(p, *p.clock); }

void SleepUntil(Platform& p, uint64_t t) {
  PresentIfDue(p);
  p.clock->SleepUntil(t);
}

void SleepMs(Platform& p, unsigned ms) {
  // Widened before the multiplication, so that a long delay cannot overflow 32 bits.
  SleepUntil(p, p.clock->NowMicros() + uint64_t{ms} * 1000u);
}

void DelayByTimeOfDay(Platform& p, uint16_t ms) {
  const TimeOfDayDelay delay = StartTimeOfDayDelay(*p.clock, ms);
  while (unsigned left = TimeOfDayDelayLeftMs(*p.clock, delay)) SleepMs(p, left);
}

bool KeyWaitingNow(Platform& p) { return ConsoleKeyWaitingNow(p, *p.clock, p.host.keys); }

bool KeyPressed(Platform& p) { return ConsoleKeyPressed(p, *p.clock, p.host.keys); }

uint8_t ReadKeyByte(Platform& p) {
  // The body is empty because KeyPressed itself presents the screen and sleeps while no key is
  // there.
  while (!KeyPressed(p)) {
  }
  return KeyboardTakeByte(p.keyboard);
}

PcKey ReadPcKey(Platform& p) {
  uint8_t b = ReadKeyByte(p);
  // A zero byte announces an extended key whose scan code follows; a zero with nothing behind it
  // is returned as a plain byte.
  if (b == 0 && KeyWaitingNow(p)) return {true, ReadKeyByte(p)};
  return {false, b};
}

void StartTone(Platform& p, int hz) { StartConsoleTone(p, hz); }

void StopTone(Platform& p) { StopConsoleTone(p); }
