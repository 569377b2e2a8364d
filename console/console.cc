/*
 * Carries the screen out to the terminal and its keys into the keyboard. A generation number that
 * differs from the last one sent marks the screen as changed, so repeated calls cost little. Key
 * lookups try bytes already in the keyboard before they poll.
 */
#include "console/console.h"

void PresentConsole(Console& c, Clock& clock) {
  if (c.terminal == nullptr) return;  // a program without a screen
  if (c.presented_generation == c.screen.generation) return;
  c.terminal->Present(c.screen);
  c.presented_generation = c.screen.generation;
  c.last_present_us = clock.NowMicros();
}

void PresentConsoleIfDue(Console& c, Clock& clock) {
  if (c.presented_generation == c.screen.generation) return;
  if (clock.NowMicros() - c.last_present_us < kPresentIntervalUs) return;
  PresentConsole(c, clock);
}

namespace {

// The terminal's keys into the keyboard, through Esc and digit when wanted.
void PollKeys(Console& c, Clock& clock, HostKeys keys, int timeout_ms) {
  if (keys != HostKeys::kEscDigit) {
    c.terminal->PollInput(c.keyboard, timeout_ms);
    return;
  }
  c.terminal->PollInput(c.esc_digit.typed, EscDigitWaitMs(c.esc_digit, clock.NowMicros(), timeout_ms));
  // The clock is read again because the poll may have slept until a held Esc fell due.
  PassEscDigitKeys(c.esc_digit, c.keyboard, clock.NowMicros());
}

}  // namespace

bool ConsoleKeyWaitingNow(Console& c, Clock& clock, HostKeys keys) {
  if (!KeyboardHasByte(c.keyboard)) PollKeys(c, clock, keys, 0);
  return KeyboardHasByte(c.keyboard);
}

bool ConsoleKeyPressed(Console& c, Clock& clock, HostKeys keys) {
  if (ConsoleKeyWaitingNow(c, clock, keys)) return true;
  // Presented before the sleep, or a prompt just drawn would stay unseen for up to kIdlePollMs.
  PresentConsole(c, clock);
  PollKeys(c, clock, keys, kIdlePollMs);
  return KeyboardHasByte(c.keyboard);
}

void StartConsoleTone(Console& c, int hz) {
  c.tone_hz = hz;
  ++c.tones_started;
  c.terminal->Bell();
}

void StopConsoleTone(Console& c) { c.tone_hz = 0; }
