#include "bus/frame_request.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>

#include "bus/late_byte.h"
#include "serial/serial_port.h"
#include "serial/uart.h"
#include "protocol/crc8.h"

namespace {

// Where a command's frame bytes 0 to 3 come from.
enum class FrameSource {
  kFixed,   // the table's four bytes
  kWrite,   // Address high, Address low, data byte, 0x07
  kRead,    // Address high, Address low, 0x00, 0x87
  kCaller,  // data bytes 0 to 3
};

struct FrameCommand {
  BusCommand command;
  FrameSource source;
  std::array<uint8_t, 4> fixed;
  uint8_t expected_reply_code;
  bool uses_count;
};

constexpr std::array<FrameCommand, 9> kFrameCommands = {{
    {kBusCmdControl05, FrameSource::kFixed, {0x00, 0x01, 0x05, kControlOpcode}, 0, false},
    {kBusCmdControl01, FrameSource::kFixed, {0x00, 0x01, 0x01, kControlOpcode}, 0, false},
    {kBusCmdControl06, FrameSource::kFixed, {0x00, 0x01, 0x06, kControlOpcode}, 0, false},
    {kBusCmdControl09, FrameSource::kFixed, {0x00, 0x01, 0x09, kControlOpcode}, 0, false},
    {kBusCmdControl00, FrameSource::kFixed, {0x00, 0x00, 0x00, kControlOpcode}, 0, false},
    {kBusCmdWrite, FrameSource::kWrite, {0, 0, 0, kWriteOpcode}, 0, true},
    {kBusCmdSlowWrite, FrameSource::kWrite, {0, 0, 0, kWriteOpcode}, 0, true},
    {kBusCmdRead, FrameSource::kRead, {0, 0, 0x00, kReadOpcode}, kReadReplyCode, true},
    {kBusCmdSendFrame, FrameSource::kCaller, {0, 0, 0, 0}, 0, false},
}};

const FrameCommand* FindCommand(BusCommand command) {
  for (const FrameCommand& c : kFrameCommands) {
    if (c.command == command) return &c;
  }
  return nullptr;
}

struct Request {
  BusHost& p;
  uint16_t& result;
  BusData& data;
  BusWorkspace& ws;
  uint16_t address;
  uint8_t last_index;  // the low byte of Count, or 0
  bool writes;         // frame byte 2 carries data byte [byte index]
  bool whole = false;  // the frame leaves in one write (FRAMES = whole)
  LateByteWatch watch;  // paced frames: a byte that went out late
  bool late_step_told = false;
};

void SetResult(Request& rq, BusResult code) {
  rq.result = static_cast<uint16_t>((rq.result & 0xFF00) | static_cast<uint8_t>(code));
}

void Assert(Request& rq) { WriteRegister(rq.p, rq.ws, kRegMcr, kMcrDtr); }
void Release(Request& rq) { WriteRegister(rq.p, rq.ws, kRegMcr, 0x00); }
bool BusyLine(Request& rq) { return (ReadRegister(rq.p, rq.ws, kRegMsr) & kMsrRing) != 0; }

void PutAddress(Request& rq) {
  rq.ws.frame[0] = static_cast<uint8_t>(rq.address >> 8);
  rq.ws.frame[1] = static_cast<uint8_t>(rq.address & 0xFF);
}

// The current byte went through: the last one ends the request, any other
// moves the frame on to the next address.
void ByteDone(Request& rq) {
  BusWorkspace& ws = rq.ws;
  if (ws.byte_index == rq.last_index) {
    ws.state = kStateDone;
    SetResult(rq, kBusOk);
    return;
  }
  ++ws.byte_index;
  ws.state = kStateNextAttempt;
  ws.attempt_counter = 0;
  ++rq.address;
  PutAddress(rq);
  if (rq.writes) ws.frame[2] = rq.data.data[ws.byte_index];
}

// A reply that cannot be used: hold the bus a while, then the same frame.
void RefuseReply(Request& rq, BusResult code) {
  BusWorkspace& ws = rq.ws;
  SetResult(rq, code);
  Assert(rq);
  ws.timeout_count = kTimeoutHold;
  ws.state = kStateAwaitReply;
  ws.restart_pending = 1;
  ++ws.attempt_counter;
}

// A paced byte goes to THR; the watch notes when, and the trace how late.
void SendPaced(Request& rq, uint8_t byte, bool first) {
  WriteRegister(rq.p, rq.ws, kRegThr, byte);
  uint64_t late = WatchWrite(rq.watch, BusTimeUs(rq.p), first);
  if (late > 0) {
    SerialTraceEvent(rq.p, rq.ws.registers[kRegThr], "LATE " + std::to_string(late));
  }
}

// After a whole frame's echo differs, the rest of the frame is still on its
// way back: it is taken in and dropped, so that the next attempt starts on
// a quiet line and compares its own echoes.
void DropRestOfEchoes(Request& rq, int received) {
  for (int k = received; k < 5; ++k) {
    PollUnits(rq.p, rq.ws, kTimeoutByte);
    if ((ReadRegister(rq.p, rq.ws, kRegLsr) & kLsrDataReady) == 0) return;
    ReadRegister(rq.p, rq.ws, kRegRbr);
  }
}

void HandleEcho(Request& rq, uint8_t byte, int position) {
  BusWorkspace& ws = rq.ws;
  // Every attempt restarts the receive index, and the fifth echo ends Sending.
  assert(position >= 0 && position < 5);
  if (byte != ws.frame[static_cast<size_t>(position)]) {
    SetResult(rq, kBusEchoMismatch);
    Release(rq);
    ws.state = kStateNextAttempt;
    if (rq.whole) DropRestOfEchoes(rq, position + 1);
  } else if (position < 4 && rq.whole) {
    // Sent already: the echoes are only compared.
  } else if (position < 3) {
    SendPaced(rq, ws.frame[static_cast<size_t>(position) + 1], false);
  } else if (position == 3) {
    ws.frame[4] = ws.running_check;
    SendPaced(rq, ws.frame[4], false);
  } else if ((ws.frame[3] & kOpcodeReplyBit) != 0) {
    ws.state = kStateAwaitReply;
    ws.timeout_count = kTimeoutReply;
    SetResult(rq, kBusNoReply);
    ws.restart_pending = 1;
  } else {
    ws.state = kStateAfterWrite;
    ws.timeout_count = kTimeoutByte;
  }
}

void HandleReplyByte(Request& rq) {
  BusWorkspace& ws = rq.ws;
  if (ws.receive_index != 5) {
    Release(rq);
    ws.state = kStateReceiving;
    ws.timeout_count = kTimeoutByte;
    return;
  }
  if (ws.running_check != 0) {
    RefuseReply(rq, kBusReplyCheck);
    return;
  }
  if (ws.expected_reply_code != 0 && ws.receive_buffer[3] != ws.expected_reply_code) {
    SetResult(rq, kBusReplyCode);
    Release(rq);
    ws.state = kStateNextAttempt;
    return;
  }
  Release(rq);
  rq.data.data[ws.byte_index] = ws.receive_buffer[2];
  ByteDone(rq);
}

void HandleReceivedByte(Request& rq) {
  BusWorkspace& ws = rq.ws;
  ws.state &= kStateSending;
  if (ws.restart_pending != 0) {
    ws.receive_index = 0;
    ws.running_check = 0;
    ws.restart_pending = 0;
  }
  uint8_t byte = ReadRegister(rq.p, ws, kRegRbr);
  WatchEcho(rq.watch, BusTimeUs(rq.p));
  ws.running_check = CheckAddByTable(ws.running_check, byte, ws.check_table);
  int position = ws.receive_index;
  if (position < 5) ws.receive_buffer[static_cast<size_t>(position)] = byte;
  // Saturates, so that a long run of stray bytes never counts round to a
  // fifth reply byte.
  if (ws.receive_index < 0xFF) ++ws.receive_index;
  if (ws.state == kStateSending) {
    HandleEcho(rq, byte, position);
  } else {
    HandleReplyByte(rq);
  }
}

// A frame that went through as far as the bus can tell, but with a byte
// that went out late: a write or control frame is sent again (the same
// byte to the same address changes nothing), counting as an attempt; an
// alignment step is never repeated, and the program is told it may not have
// reached the repeater. True when the frame goes again.
bool LateFrameGoesAgain(Request& rq) {
  BusWorkspace& ws = rq.ws;
  if (rq.watch.late_us == 0) return false;
  switch (LateFrameActionOf(ws.frame[3])) {
    case LateFrameAction::kResend:
      SerialTraceEvent(rq.p, ws.registers[kRegThr], "RESEND");
      // What stays when the attempts run out: not heard as sent.
      SetResult(rq, kBusEchoMismatch);
      ws.state = kStateNextAttempt;
      return true;
    case LateFrameAction::kNotice:
      if (!rq.late_step_told) {
        rq.late_step_told = true;
        SerialNotice(rq.p, ws.registers[kRegThr],
                     "a late alignment step may not have reached the repeater");
      }
      return false;
    case LateFrameAction::kNothing:
      return false;
  }
  return false;
}

void HandleTimeout(Request& rq) {
  BusWorkspace& ws = rq.ws;
  switch (ws.state) {
    case kStateReceiving:
      RefuseReply(rq, kBusReplyIncomplete);
      break;
    case kStateAfterWrite:
      Release(rq);
      // "Does another station hold the line one unit after I let it go" is
      // asked of the bus: an adapter that reports the line late must first
      // have reported our own release.
      SerialAwaitLineReport(rq.p, ws.registers[kRegMsr]);
      WaitUnits(rq.p, ws, 1);
      if (BusyLine(rq)) {
        SetResult(rq, kBusBusyAfterWrite);
        ws.state = kStateNextAttempt;
      } else if (!LateFrameGoesAgain(rq)) {
        ByteDone(rq);
      }
      break;
    default:  // kStateAwaitReply
      Release(rq);
      ws.state = kStateNextAttempt;
      break;
  }
}

// Waits for a free bus and claims it; false when the busy line never came
// free.
bool ClaimBus(Request& rq) {
  BusWorkspace& ws = rq.ws;
  // Where each look is a round trip to a USB adapter, 0x9FFF of them take a
  // minute; the wait ends as well once it has lasted as long as those looks
  // and its settle waits take on the 8250.
  uint64_t start = BusTimeUs(rq.p);
  uint64_t settled = 0;
  for (;;) {
    bool too_long = BusTimeUs(rq.p) - start >= settled + kBusyWaitLimitUs;
    if (++ws.busy_poll_counter >= kBusyPollLimit || too_long) {
      SetResult(rq, kBusBusyLocked);
      return false;
    }
    if (BusyLine(rq)) continue;
    WaitUnits(rq.p, ws, ws.settle_units);
    settled += uint64_t{ws.settle_units} * kWaitUnitUs;
    if (!BusyLine(rq)) break;
  }
  Assert(rq);
  ReadRegister(rq.p, ws, kRegRbr);
  ws.state = kStateSending;
  WatchAttempt(rq.watch);
  if (!rq.whole) {
    SendPaced(rq, ws.frame[0], true);
    return true;
  }
  // The check byte is known from bytes 0 to 3 before any echo is in.
  uint8_t check = 0;
  for (size_t i = 0; i < 4; ++i) check = CheckAddByTable(check, ws.frame[i], ws.check_table);
  ws.frame[4] = check;
  SerialSendBurst(rq.p, ws.registers[kRegThr], ws.frame);
  return true;
}

// The main loop of one attempt; false when the request is over.
bool RunAttempt(Request& rq) {
  BusWorkspace& ws = rq.ws;
  for (;;) {
    if (ws.state == kStateDone) return false;
    if (ws.state == kStateNextAttempt) return true;
    PollUnits(rq.p, ws, ws.timeout_count);
    if ((ReadRegister(rq.p, ws, kRegLsr) & kLsrDataReady) != 0) {
      HandleReceivedByte(rq);
    } else if (ws.state == kStateSending) {
      SetResult(rq, kBusNoEcho);
      Release(rq);
      return false;
    } else {
      ws.timeout_count = kTimeoutStart;
      HandleTimeout(rq);
    }
  }
}

}  // namespace

void RunFrameRequest(BusHost& p, uint16_t& result, BusData& data, uint16_t address, uint16_t count,
                     BusCommand command) {
  const FrameCommand* c = FindCommand(command);
  Request rq{p, result, data, data.workspace, address, 0, false, false, {}, false};
  if (c == nullptr) {
    SetResult(rq, kBusBadCommand);
    return;
  }
  BusWorkspace& ws = data.workspace;
  switch (c->source) {
    case FrameSource::kFixed:
      std::copy(c->fixed.begin(), c->fixed.end(), ws.frame.begin());
      break;
    case FrameSource::kWrite:
    case FrameSource::kRead:
      PutAddress(rq);
      ws.frame[2] = c->source == FrameSource::kWrite ? data.data[0] : c->fixed[2];
      ws.frame[3] = c->fixed[3];
      break;
    case FrameSource::kCaller:
      std::copy_n(data.data.begin(), 4, ws.frame.begin());
      break;
  }
  rq.last_index = c->uses_count ? static_cast<uint8_t>(count & 0xFF) : 0;
  rq.writes = c->source == FrameSource::kWrite;
  rq.whole = SerialWholeFrames(p, ws.registers[kRegThr]);
  rq.watch.character_us = CharacterTimeUs(kBusLineSettings);
  rq.watch.echo_latency_us = SerialEchoLatencyUs(p, ws.registers[kRegThr]);
  ws.expected_reply_code = c->expected_reply_code;
  ws.byte_index = 0;
  if (command == kBusCmdSlowWrite) ws.settle_units = kSlowSettleUnits;
  Release(rq);
  ws.timeout_count = kTimeoutStart;
  ws.state = kStateNone;
  ws.attempt_counter = 0;
  for (;;) {
    ws.busy_poll_counter = 0;
    ws.restart_pending = 1;
    if (++ws.attempt_counter >= kAttemptLimit) return;
    ws.state = kStateNone;
    ReadRegister(p, ws, kRegRbr);
    if (!ClaimBus(rq)) return;
    if (!RunAttempt(rq)) return;
  }
}
