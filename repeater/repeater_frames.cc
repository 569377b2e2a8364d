/*
 * Refuses a heard frame whose check fails, then picks its handler from a table by opcode. Handlers
 * change the state in VirtualRepeater and mark memory_dirty when a stored byte changes, but write
 * no file. A read only leaves a pending reply, which the line code sends once its start time has
 * come.
 */
#include "repeater/repeater_frames.h"

#include <algorithm>
#include <array>
#include <span>

#include "protocol/bus_protocol.h"
#include "protocol/crc8.h"
#include "repeater/virtual_repeater.h"

namespace {

// Two bytes reach at most 0xFFFF, so the result always lies within the 65536 bytes of memory.
uint16_t FrameAddress(const std::array<uint8_t, 5>& f) {
  return static_cast<uint16_t>(f[0] << 8 | f[1]);
}

// The reply with the faults HOST.INI and the tests ask for.
void ScheduleReply(VirtualRepeater& r, uint64_t end, uint8_t data) {
  const VirtualSettings& s = r.settings;
  PendingReply& reply = r.reply;
  reply = PendingReply{};
  reply.active = true;
  // A negative delay counts as 0; cast to unsigned it would become a huge one.
  reply.start_us = end + static_cast<uint64_t>(std::max(s.reply_delay_ms, 0)) * 1000u;
  uint8_t code = kReadReplyCode;
  if (r.test.wrong_code_replies > 0) {
    --r.test.wrong_code_replies;
    code = r.test.wrong_code;
  }
  reply.bytes = {r.frame[0], r.frame[1], data, code, 0};
  reply.bytes[4] = FrameCheck(std::span(reply.bytes).first(4));
  if (Chance(r.random, s.bad_check)) reply.bytes[4] = FlipOneBit(r.random, reply.bytes[4]);
  for (size_t k = 0; k < reply.bytes.size(); ++k) {
    // Noise comes after the check byte is computed, so a flipped bit shows as a mismatch.
    reply.bytes[k] = Noisy(r.random, s.noise, reply.bytes[k]);
    reply.lost[k] = Chance(r.random, s.drop);
  }
  if (r.test.cut_replies > 0) {
    --r.test.cut_replies;
    // With cut_after 2, bytes 2, 3 and 4 are lost.
    for (size_t k = static_cast<size_t>(std::max(r.test.cut_after, 0)); k < 5; ++k) {
      reply.lost[k] = true;
    }
  }
}

void ReadFrame(VirtualRepeater& r, uint64_t end) {
  ++r.counters.reads;
  // The unset value -1 matches no address, as these run from 0 to 65535.
  if (FrameAddress(r.frame) == r.test.unanswered_read_address) return;
  ScheduleReply(r, end, r.memory[FrameAddress(r.frame)]);
}

void WriteFrame(VirtualRepeater& r, uint64_t) {
  ++r.counters.writes;
  uint8_t& cell = r.memory[FrameAddress(r.frame)];
  uint8_t kept = r.frame[2];
  if (FrameAddress(r.frame) == r.test.corrupted_write_address) kept ^= 0x01;
  // Writing the value already there leaves the memory unmarked, so it causes no save.
  if (cell != kept) r.memory_dirty = true;
  cell = kept;
}

void ControlFrame(VirtualRepeater& r, uint64_t) {
  ++r.counters.controls;
  std::copy_n(r.frame.begin(), 4, r.last_control.begin());
  // The transfer start and end frames differ in byte 1 only.
  if (r.frame[0] == 0x01 && r.frame[2] == 0x03) r.in_transfer = r.frame[1] == 0x01;
}

void AlignmentFrame(VirtualRepeater& r, uint64_t) {
  ++r.counters.alignments;
  std::copy_n(r.frame.begin(), 4, r.last_alignment.begin());
  if (ApplyAlignmentFrame(r.alignment, r.frame, r.memory)) r.memory_dirty = true;
}

struct FrameHandler {
  uint8_t opcode;
  void (*handle)(VirtualRepeater&, uint64_t end);
};

constexpr std::array<FrameHandler, 4> kFrameHandlers = {{
    {kReadOpcode, ReadFrame},
    {kWriteOpcode, WriteFrame},
    {kControlOpcode, ControlFrame},
    {kAlignmentOpcode, AlignmentFrame},
}};

}  // namespace

void HandleFrame(VirtualRepeater& r, uint64_t end) {
  ++r.counters.frames;
  // The check runs over all five bytes, its own included, and gives 0 when they agree.
  if (FrameCheck(r.frame) != 0) {
    ++r.counters.refused;
    return;
  }
  uint8_t opcode = r.frame[3];
  for (const FrameHandler& h : kFrameHandlers) {
    if (h.opcode == opcode) h.handle(r, end);
  }
  const bool held_here =
      opcode == kWriteOpcode && FrameAddress(r.frame) == r.test.busy_after_write_address;
  // An unknown opcode runs no handler but can still hold the line here: a frame ending at 5000
  // holds it until 15000.
  if ((opcode & kOpcodeReplyBit) == 0 &&
      (r.settings.busy == VirtualBusy::kAfterWrite || held_here)) {
    r.hold_from = end;
    r.hold_until = end + kAfterWriteHoldUs;
  }
}
