#include "bus/codeplug_transfer.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "bus/bus_result.h"
#include "shell/keys.h"
#include "shell/messages.h"
#include "shell/programmer_tables.h"

namespace {

// Control frames around a transfer; the third byte is the same in both.
constexpr std::array<uint8_t, 4> kTransferStartFrame = {0x01, 0x01, 0x03, 0x08};
constexpr std::array<uint8_t, 4> kTransferEndFrame = {0x01, 0x00, 0x03, 0x08};
constexpr uint8_t kWriteOpcode = 0x07;

// The repeater needs these pauses around the start and end frames and
// between the single reads; DelayMs gives it time before the first block.
constexpr unsigned kAfterStartFrameMs = 500;
constexpr unsigned kAfterSingleReadMs = 250;
constexpr unsigned kAfterEndFrameMs = 250;
constexpr uint16_t kBeforeBlocksMs = 600;

constexpr std::string_view kScale = "0%          25%          50%          75%          100%";
constexpr std::string_view kBarFrame = "|------------|------------|------------|-------------| ";
static_assert(kScale.size() == 55 && kBarFrame.size() == 55);

// The bar spans 53 columns from column 15; a block whose cells would be
// wider than 27 (a single block) draws none, and nothing starts beyond 65.
constexpr double kBarSpan = 53.0;
constexpr long kMaxBarWidth = 27;
constexpr int kLastBarStart = 65;

struct DirectionText {
  TransferDirection direction;
  std::string_view counter;
};

constexpr std::array<DirectionText, 2> kCounterTexts = {{
    {TransferDirection::kProgram, "Programming Block "},
    {TransferDirection::kRead, "Reading Block "},
}};

std::string_view CounterText(TransferDirection d) {
  for (const DirectionText& t : kCounterTexts) {
    if (t.direction == d) return t.counter;
  }
  return {};
}

int16_t Code(const BusVariables& bus) { return static_cast<int16_t>(bus.result); }

void SendControlFrame(Platform& p, BusVariables& bus, const std::array<uint8_t, 4>& f) {
  BusSendFrame(p, bus, f[0], f[1], f[2], f[3]);
}

void DrawProgressFrame(Shell& sh) {
  WriteAt(sh, kScale, kProgressColumn, kScaleRow, false, false);
  WriteAt(sh, kBarFrame, kProgressColumn, kBarRow, false, false);
}

struct Transfer {
  Shell& sh;
  Platform& p;
  BusVariables& bus;
  TransferDirection direction;
  int bar_start_column = 0;
};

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
    if (first_failure == kBusOk) first_failure = Code(t.bus);
  }
  return first_failure;
}

void ShowBlockDone(Transfer& t, int block, int blocks) {
  std::string counter(CounterText(t.direction));
  counter += std::to_string(block) + " Of " + std::to_string(blocks);
  WriteAt(t.sh, counter, kCounterColumn, kCounterRow, false, false);
  BarCells cells = ProgressBarCells(blocks, block, t.bar_start_column);
  static constexpr char kCell[] = {static_cast<char>(kBarCell), '\0'};
  for (int col = cells.first; col <= cells.last; ++col)
    WriteAt(t.sh, kCell, col, kBarRow, false, false);
}

// Blocks 0 to N, N taken afresh from the image before every block (for a
// read, block 0 brings it in again). True when all of them went through.
bool MoveBlocks(Transfer& t, CodeplugImage& im) {
  for (int block = 0;; ++block) {
    int n = ModeCount(im);
    if (block > n) return true;
    if (n > kLastBlock) {
      ShowBusResult(t.sh, kBusDataChecksum);
      return false;
    }
    int16_t failure = MoveBlock(t, im, block);
    ShowBlockDone(t, block, ModeCount(im) + 1);
    if (failure != kBusOk) {
      ShowBusResult(t.sh, failure);
      return false;
    }
  }
}

// Start frame and its pause; on a failure shows it and closes the line.
bool StartTransfer(Transfer& t) {
  BusOpen(t.p, t.bus);
  SendControlFrame(t.p, t.bus, kTransferStartFrame);
  SleepMs(t.p, kAfterStartFrameMs);
  if (t.bus.result == 0) return true;
  ShowBusResult(t.sh, Code(t.bus));
  BusClose(t.p, t.bus);
  return false;
}

void EndTransfer(Transfer& t) {
  SendControlFrame(t.p, t.bus, kTransferEndFrame);
  SleepMs(t.p, kAfterEndFrameMs);
  BusClose(t.p, t.bus);
}

bool ProgramTransfer(Transfer& t, CodeplugImage& im) {
  // Nothing is moved, and the line stays closed, for a count the image
  // cannot hold.
  if (ModeCount(im) > kLastBlock) {
    ShowBusResult(t.sh, kBusDataChecksum);
    return false;
  }
  SetChecksum(im);
  if (!StartTransfer(t)) return false;
  DelayMs(t.sh, kBeforeBlocksMs);
  DrawProgressFrame(t.sh);
  bool complete = MoveBlocks(t, im);
  EndTransfer(t);
  return complete;
}

// A single read and its pause; true when it succeeded.
bool ReadSingle(Transfer& t, uint16_t address, uint8_t& value) {
  value = BusReadByte(t.p, t.bus, address);
  bool ok = t.bus.result == 0;
  SleepMs(t.p, kAfterSingleReadMs);
  return ok;
}

bool ReadTransfer(Transfer& t, CodeplugImage& im) {
  t.sh.controller_version = {};
  t.bus.result = 0;
  if (!StartTransfer(t)) {
    VerifyChecksum(t.sh, im);
    return false;
  }
  ControllerVersion version;
  bool major_ok = ReadSingle(t, kVersionMajorBusAddress, version.major);
  bool minor_ok = ReadSingle(t, kVersionMinorBusAddress, version.minor);
  if (major_ok && minor_ok) t.sh.controller_version = version;
  // The blocks come into a copy: blocks beyond N keep what the image held,
  // and the image itself changes only once every block has come in.
  CodeplugImage copy = im;
  copy.bytes[kModeCountByte] = BusReadByte(t.p, t.bus, kBlockCountBusAddress);
  DrawProgressFrame(t.sh);
  bool complete = MoveBlocks(t, copy);
  EndTransfer(t);
  if (complete) im = copy;
  VerifyChecksum(t.sh, im);
  return complete;
}

void RunTransfer(Shell& sh, BusVariables& bus, CodeplugImage& im, TransferDirection d) {
  SetTextColor(ScreenOf(sh), kLightGray);
  ShowPrompt(sh, kPromptAccessingBus);
  bool complete = TransferCodeplug(sh, bus, im, d);
  ClearScreen(ScreenOf(sh));
  if (complete && d == TransferDirection::kRead) VerifyChecksum(sh, im);
}

}  // namespace

BarCells ProgressBarCells(int blocks, int block, int& start_column) {
  double step = kBarSpan / blocks;
  long width = std::lround(step);
  if (width < 0 || width > kMaxBarWidth || start_column > kLastBarStart) return {};
  start_column = static_cast<int>(std::lround(block * step + kProgressColumn));
  return {start_column, start_column + static_cast<int>(width)};
}

bool TransferCodeplug(Shell& sh, BusVariables& bus, CodeplugImage& im, TransferDirection d) {
  Transfer t{sh, *sh.platform, bus, d};
  return d == TransferDirection::kProgram ? ProgramTransfer(t, im) : ReadTransfer(t, im);
}

void ProgramCodeplug(Shell& sh, BusVariables& bus, CodeplugImage& im) {
  RunTransfer(sh, bus, im, TransferDirection::kProgram);
}

void ReadCodeplug(Shell& sh, BusVariables& bus, CodeplugImage& im) {
  RunTransfer(sh, bus, im, TransferDirection::kRead);
}
