#include "repeater/repeater_line.h"

#include <algorithm>
#include <climits>

#include "repeater/repeater_frames.h"
#include "repeater/repeater_memory.h"
#include "repeater/virtual_repeater.h"

namespace {

uint64_t BusCharacterUs() { return CharacterTimeUs(kBusLineSettings); }

void Deliver(VirtualRepeater& r, uint64_t at, uint8_t value) {
  auto pos = std::upper_bound(r.to_pc.begin(), r.to_pc.end(), at,
                              [](uint64_t t, const BusByte& b) { return t < b.at; });
  r.to_pc.insert(pos, BusByte{at, value});
}

// A reply whose time has come goes onto the bus; the repeater holds the busy
// line while it talks.
void Advance(VirtualRepeater& r, uint64_t t) {
  if (!r.reply.active || r.reply.start_us > t) return;
  r.reply.active = false;
  uint64_t ct = BusCharacterUs();
  bool pc_in_step = r.pc_line == kBusLineSettings;
  for (size_t k = 0; k < r.reply.bytes.size(); ++k) {
    if (r.reply.lost[k]) continue;
    uint8_t value = pc_in_step ? r.reply.bytes[k] : Garbled(r.random);
    Deliver(r, r.reply.start_us + (k + 1) * ct, value);
  }
  r.hold_from = r.reply.start_us;
  r.hold_until = r.reply.start_us + r.reply.bytes.size() * ct;
}

// The repeater hears a byte that was on the bus from start to end.
void Hear(VirtualRepeater& r, uint8_t b, uint64_t start, uint64_t end) {
  Advance(r, start);
  if (r.reply.active) r.reply.active = false;  // someone else talks first
  if (r.frame_length > 0 && start > r.last_heard_at + 2 * BusCharacterUs()) {
    r.frame_length = 0;
    ++r.counters.broken;
  }
  r.frame[static_cast<size_t>(r.frame_length++)] = b;
  r.last_heard_at = end;
  if (r.frame_length == 5) {
    r.frame_length = 0;
    HandleFrame(r, end);
  }
}

// The echo as the test faults leave it.
uint8_t FlippedEcho(VirtualRepeater& r, uint8_t echo) {
  RepeaterTestFaults& f = r.test;
  // r.frame_length is this byte's place: Hear has not counted it yet.
  if (f.flipped_echo_frames <= 0 || r.frame_length != f.flipped_echo_position) return echo;
  --f.flipped_echo_frames;
  return static_cast<uint8_t>(echo ^ 0x01);
}

}  // namespace

void RepeaterSetLine(VirtualRepeater& r, const LineSettings& s, LineEvent e) {
  r.pc_line = s;
  if (e == LineEvent::kOpen) TakeRepeaterMemory(r);
  if (e == LineEvent::kClose) GiveBackRepeaterMemory(r);
}

void RepeaterSetDtr(VirtualRepeater& r, bool on) {
  if (on && !r.pc_dtr) r.frame_length = 0;  // a claim of the bus starts a frame
  r.pc_dtr = on;
}

void RepeaterTransmit(VirtualRepeater& r, uint8_t byte, uint64_t t) {
  if (!r.settings.power || r.memory_held_elsewhere) return;
  uint64_t start = std::max(t, r.pc_sending_until);
  uint64_t end = start + CharacterTimeUs(r.pc_line);
  r.pc_sending_until = end;
  uint8_t on_bus = Noisy(r.random, r.settings.noise, byte);
  // The PC's UART reads its own signal right whatever the setting.
  Deliver(r, end, FlippedEcho(r, on_bus));
  Hear(r, r.pc_line == kBusLineSettings ? on_bus : Garbled(r.random), start, end);
}

bool RepeaterTakeByte(VirtualRepeater& r, uint64_t t, uint8_t& byte) {
  Advance(r, t);
  if (r.to_pc.empty() || r.to_pc.front().at > t) return false;
  byte = r.to_pc.front().value;
  r.to_pc.pop_front();
  return true;
}

bool RepeaterRing(VirtualRepeater& r, uint64_t t) {
  // An unpowered box drives no line, nor one another program holds.
  if (!r.settings.power || r.memory_held_elsewhere) return false;
  Advance(r, t);
  if (r.settings.busy == VirtualBusy::kStuck || r.pc_dtr) return true;
  return r.hold_from <= t && t < r.hold_until;
}

uint64_t RepeaterNextArrival(VirtualRepeater& r) {
  uint64_t next = r.to_pc.empty() ? UINT64_MAX : r.to_pc.front().at;
  if (r.reply.active) {
    for (size_t k = 0; k < r.reply.lost.size(); ++k) {
      if (!r.reply.lost[k]) {
        next = std::min(next, r.reply.start_us + (k + 1) * BusCharacterUs());
        break;
      }
    }
  }
  return next;
}
