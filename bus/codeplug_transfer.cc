#include "bus/codeplug_transfer.h"

#include <array>

namespace {

// Control frames around a transfer; the third byte is the same in both.
constexpr std::array<uint8_t, 4> kTransferStartFrame = {0x01, 0x01, 0x03, kControlOpcode};
constexpr std::array<uint8_t, 4> kTransferEndFrame = {0x01, 0x00, 0x03, kControlOpcode};

// The repeater needs these pauses around the start and end frames and
// between the single reads, and time before the first block.
constexpr unsigned kAfterStartFrameMs = 500;
constexpr unsigned kAfterSingleReadMs = 250;
constexpr unsigned kAfterEndFrameMs = 250;
constexpr uint16_t kBeforeBlocksMs = 600;

// Where reports go when nobody listens.
class SilentReport final : public BusReport {};

struct Transfer {
  BusHost& p;
  BusVariables& bus;
  TransferDirection direction;
  BusReport& report;
  int fixed_count = -1;  // N for a read-back, which must not follow the repeater's
};

int16_t Code(const BusVariables& bus) { return static_cast<int16_t>(bus.result); }

// A pause of the transfer's own; the report hears of it first.
void Pause(Transfer& t, unsigned ms) {
  uint64_t until = t.p.clock->NowMicros() + uint64_t{ms} * 1000u;
  t.report.Waiting();
  t.p.clock->SleepUntil(until);
}

// The pause before the blocks, measured by the time of day.
void PauseByTimeOfDay(Transfer& t, uint16_t ms) {
  const TimeOfDayDelay delay = StartTimeOfDayDelay(*t.p.clock, ms);
  while (unsigned left = TimeOfDayDelayLeftMs(*t.p.clock, delay)) Pause(t, left);
}

void SendControlFrame(BusHost& p, BusVariables& bus, const std::array<uint8_t, 4>& f) {
  BusSendFrame(p, bus, f[0], f[1], f[2], f[3]);
}

// Moves the 32 bytes of one block, each in a frame of its own, and returns
// the first failure among them (0 when none). Every request is made even
// after a failure; a failed read still stores what data byte 0 held.
int16_t MoveBlock(Transfer& t, CodeplugImage& im, int block) {
  int16_t first_failure = kBusOk;
  for (int j = 0; j < kBlockSize; ++j) {
    auto address = static_cast<uint16_t>(kCodeplugBusAddress + block * kBlockSize + j);
    uint8_t& cell = ImageByte(im, block, j);
    if (t.direction == TransferDirection::kProgram) {
      BusSendFrame(t.p, t.bus, static_cast<uint8_t>(address >> 8),
                   static_cast<uint8_t>(address & 0xFF), cell, kWriteOpcode);
    } else {
      cell = BusReadByte(t.p, t.bus, address);
    }
    if (first_failure == kBusOk && Code(t.bus) != kBusOk) {
      first_failure = Code(t.bus);
      t.report.ByteFailed(address, first_failure);
    }
  }
  return first_failure;
}

// N: the read-back's own, or else what the image says now.
int LastBlockOf(const Transfer& t, const CodeplugImage& im) {
  return t.fixed_count >= 0 ? t.fixed_count : ModeCount(im);
}

// Blocks 0 to N, N taken afresh from the image before every block (for a
// read, block 0 brings it in again). True when all of them went through.
bool MoveBlocks(Transfer& t, CodeplugImage& im) {
  t.report.TransferBegins(t.direction);
  for (int block = 0;; ++block) {
    int n = LastBlockOf(t, im);
    if (block > n) return true;
    if (n > kLastBlock) {
      t.report.TransferFailed(kBusDataChecksum);
      return false;
    }
    int16_t failure = MoveBlock(t, im, block);
    t.report.BlockDone(t.direction, block, LastBlockOf(t, im) + 1);
    if (failure != kBusOk) {
      t.report.TransferFailed(failure);
      return false;
    }
    if (block < ModeCount(im) && t.report.StopRequested()) return false;
  }
}

// Start frame and its pause; a failure is reported and the line closed. A
// line that cannot be used gets no frame at all.
bool StartTransfer(Transfer& t) {
  if (!BusOpen(t.p, t.bus)) {
    BusClose(t.p, t.bus);
    return false;
  }
  SendControlFrame(t.p, t.bus, kTransferStartFrame);
  Pause(t, kAfterStartFrameMs);
  if (t.bus.result == 0) return true;
  t.report.TransferFailed(Code(t.bus));
  BusClose(t.p, t.bus);
  return false;
}

void EndTransfer(Transfer& t) {
  SendControlFrame(t.p, t.bus, kTransferEndFrame);
  Pause(t, kAfterEndFrameMs);
  BusClose(t.p, t.bus);
}

bool ProgramTransfer(Transfer& t, CodeplugImage& im) {
  // Nothing is moved, and the line stays closed, for a count the image
  // cannot hold.
  if (ModeCount(im) > kLastBlock) {
    t.report.TransferFailed(kBusDataChecksum);
    return false;
  }
  SetChecksum(im);
  if (!StartTransfer(t)) return false;
  PauseByTimeOfDay(t, kBeforeBlocksMs);
  bool complete = MoveBlocks(t, im);
  EndTransfer(t);
  return complete;
}

// A single read and its pause; true when it succeeded.
bool ReadSingle(Transfer& t, uint16_t address, uint8_t& value) {
  value = BusReadByte(t.p, t.bus, address);
  bool ok = t.bus.result == 0;
  Pause(t, kAfterSingleReadMs);
  return ok;
}

bool ReadTransfer(Transfer& t, CodeplugImage& im, ControllerVersion& version) {
  version = {};
  t.bus.result = 0;
  if (!StartTransfer(t)) return false;
  ControllerVersion read;
  bool major_ok = ReadSingle(t, kVersionMajorBusAddress, read.major);
  bool minor_ok = ReadSingle(t, kVersionMinorBusAddress, read.minor);
  if (major_ok && minor_ok) version = read;
  // The blocks come into a copy: blocks beyond N keep what the image held,
  // and the image itself changes only once every block has come in.
  CodeplugImage copy = im;
  copy.bytes[kModeCountByte] = BusReadByte(t.p, t.bus, kBlockCountBusAddress);
  bool complete = MoveBlocks(t, copy);
  EndTransfer(t);
  if (complete) im = copy;
  return complete;
}

}  // namespace

VerifyOutcome VerifyCodeplug(BusHost& p, BusVariables& bus, const CodeplugImage& im,
                             CodeplugImage* read_back) {
  SilentReport silent;
  Transfer t{p, bus, TransferDirection::kVerify, bus.report != nullptr ? *bus.report : silent,
             ModeCount(im)};
  VerifyOutcome out;
  bus.result = 0;
  if (ModeCount(im) > kLastBlock) {
    t.report.TransferFailed(kBusDataChecksum);
    return out;
  }
  if (!StartTransfer(t)) return out;
  CodeplugImage back = im;
  out.complete = MoveBlocks(t, back);
  EndTransfer(t);
  if (!out.complete) return out;
  out.first_difference = FirstDifferingBlock(im, back);
  if (read_back != nullptr) *read_back = back;
  return out;
}

bool RunCodeplugTransfer(BusHost& p, BusVariables& bus, CodeplugImage& im, TransferDirection d,
                         ControllerVersion& version) {
  SilentReport silent;
  Transfer t{p, bus, d, bus.report != nullptr ? *bus.report : silent};
  return d == TransferDirection::kProgram ? ProgramTransfer(t, im) : ReadTransfer(t, im, version);
}
