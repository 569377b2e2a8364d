/*
 * Ties screen, keyboard and clock together, so that waiting for a time or a key also brings the
 * terminal up to date. The screen's generation number decides whether there is anything to send.
 * The clock must be set before any wait, and the terminal before keys are read or a tone starts.
 */
#include "platform/platform.h"

#include <signal.h>

#include <cassert>

uint64_t NowMicros(Platform& p) { return p.clock->NowMicros(); }

void Present(Platform& p) {
  if (p.terminal == nullptr) return;  // a program without a screen
  if (p.presented_generation == p.screen.generation) return;
  p.terminal->Present(p.screen);
  p.presented_generation = p.screen.generation;
  p.last_present_us = p.clock->NowMicros();
}

void PresentIfDue(Platform& p) {
  if (p.presented_generation == p.screen.generation) return;
  if (p.clock->NowMicros() - p.last_present_us < kPresentIntervalUs) return;
  Present(p);
}

void SleepUntil(Platform& p, uint64_t t) {
  PresentIfDue(p);
  p.clock->SleepUntil(t);
}

void SleepMs(Platform& p, unsigned ms) {
  SleepUntil(p, p.clock->NowMicros() + uint64_t{ms} * 1000u);
}

namespace {

constexpr int kMsPerMinute = 60000;

int MsWithinMinute(Platform& p) {
  int seconds = 0;
  int hundredths = 0;
  p.clock->TimeOfDay(&seconds, &hundredths);
  return seconds * 1000 + hundredths * 10;
}

}  // namespace

void DelayByTimeOfDay(Platform& p, uint16_t ms) {
  // The time of day repeats every minute, so a longer wait could never end.
  int wanted = ms < kMsPerMinute ? ms : kMsPerMinute - 10;
  int start = MsWithinMinute(p);
  for (;;) {
    int now = MsWithinMinute(p);
    int elapsed = now - start;
    // Across a minute's end, from 59990 to 10, the difference is -59980, and adding 60000 gives
    // the 20 ms that passed.
    if (now < start) elapsed += kMsPerMinute;
    if (elapsed >= wanted) return;
    // The time of day moves in steps of 10 ms, so the loop measures again after sleeping the
    // remainder.
    SleepMs(p, static_cast<unsigned>(wanted - elapsed));
  }
}

namespace {

// The terminal's keys into the keyboard, through Esc and digit when wanted.
void PollKeys(Platform& p, int timeout_ms) {
  if (p.host.keys != HostKeys::kEscDigit) {
    p.terminal->PollInput(p.keyboard, timeout_ms);
    return;
  }
  // Keys land in esc_digit.typed first and reach the keyboard through PassEscDigitKeys. The time
  // is taken afresh after the poll, which may have slept.
  p.terminal->PollInput(p.esc_digit.typed, EscDigitWaitMs(p.esc_digit, NowMicros(p), timeout_ms));
  PassEscDigitKeys(p.esc_digit, p.keyboard, NowMicros(p));
}

}  // namespace

bool KeyWaitingNow(Platform& p) {
  if (!KeyboardHasByte(p.keyboard)) PollKeys(p, 0);
  return KeyboardHasByte(p.keyboard);
}

bool KeyPressed(Platform& p) {
  if (KeyWaitingNow(p)) return true;
  Present(p);
  PollKeys(p, kIdlePollMs);
  return KeyboardHasByte(p.keyboard);
}

uint8_t ReadKeyByte(Platform& p) {
  while (!KeyPressed(p)) {
  }
  return KeyboardTakeByte(p.keyboard);
}

PcKey ReadPcKey(Platform& p) {
  uint8_t b = ReadKeyByte(p);
  // A 0 with no byte waiting behind it is returned as the character 0, without waiting for a
  // second byte.
  if (b == 0 && KeyWaitingNow(p)) return {true, ReadKeyByte(p)};
  return {false, b};
}

void StartTone(Platform& p, int hz) {
  p.tone_hz = hz;
  ++p.tones_started;
  p.terminal->Bell();
}

void StopTone(Platform& p) { p.tone_hz = 0; }

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGTTIN);
  sigaddset(&set, SIGTTOU);
  return set;
}

}  // namespace

// A Ctrl+Z pressed meanwhile stays pending and acts at UnmaskInterrupts. Calls do not nest: one
// unmask lifts the block.
void MaskInterrupts(Platform&) {
  sigset_t set = StopSignals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void UnmaskInterrupts(Platform&) {
  sigset_t set = StopSignals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void BusLineOpened(Platform& p) {
  HoldForOpenLine(p.realtime, p.host.latency == LatencyHold::kHold);
}

void BusLineClosed(Platform& p) { ReleaseForClosedLine(p.realtime); }
