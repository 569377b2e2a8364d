// Reading the codeplug from the repeater and programming it back, one byte
// per bus frame, in blocks of 32, with a block counter and a progress bar.
//
// A transfer opens the line, sends the transfer start frame, moves blocks 0
// to N (N is byte 3 of block 0, so N + 1 blocks), sends the transfer end
// frame and closes the line. A read first takes the controller version and
// the block count in single reads. The line is closed again on every way
// out; a failure is shown by ShowBusResult, which waits for a key.
//
// A read goes into a copy of the image, which replaces the working image
// only when every block came in: a broken read leaves the technician's image
// exactly as it was. The controller version is known only when both of its
// reads succeeded; a read that does not get it leaves it unknown, (0, 0).
//
// A block count beyond the image's 132 blocks (N above 131), read from the
// repeater or found in an image to program, is refused with code 10 before
// any block beyond it is moved: programming refuses before the line is
// opened; a read shows the refusal, then sends the end frame and closes the
// line, and keeps the old image.
#ifndef BUS_CODEPLUG_TRANSFER_H_
#define BUS_CODEPLUG_TRANSFER_H_

#include <cstdint>

#include "bus/bus_requests.h"
#include "codeplug/codeplug_image.h"
#include "shell/shell.h"

enum class TransferDirection { kProgram, kRead };

// Repeater memory as the transfers see it: codeplug byte i at 0x2000 + i.
constexpr uint16_t kCodeplugBusAddress = 0x2000;
constexpr uint16_t kBlockCountBusAddress = kCodeplugBusAddress + kModeCountByte;
constexpr uint16_t kVersionMajorBusAddress = 0x8002;
constexpr uint16_t kVersionMinorBusAddress = 0x8003;

// The progress display, columns and rows from 1.
constexpr int kProgressColumn = 15;  // scale, bar frame and the bar's origin
constexpr int kScaleRow = 16;
constexpr int kBarRow = 17;
constexpr int kCounterColumn = 29;
constexpr int kCounterRow = 10;
constexpr uint8_t kBarCell = 177;  // the medium shade block

// The cells first..last of the bar row that block `block` of `blocks` adds
// (none when first > last). start_column is the bar's start column, 0 at the
// beginning of a transfer and carried from block to block: once a block has
// started beyond column 65 no further cells are drawn. A single block draws
// no bar at all.
struct BarCells {
  int first = 0;
  int last = -1;
};
BarCells ProgressBarCells(int blocks, int block, int& start_column);

// Both run the whole transfer with "Accessing Serial Bus." blinking and
// clear the screen at the end. Programming sets the image's checksum first.
// After a complete read the checksum is verified once more on the cleared
// screen, so that "checksum fail: " and the sum stand on row 4, which the
// menu page keeps, instead of being wiped with the progress display.
void ProgramCodeplug(Shell& sh, BusVariables& bus, CodeplugImage& im);
void ReadCodeplug(Shell& sh, BusVariables& bus, CodeplugImage& im);

// The transfer itself, without the prompt and the final clear; a read ends
// by verifying the checksum of the image it leaves. Returns true when every
// block went through (for a read: when the image was replaced).
bool TransferCodeplug(Shell& sh, BusVariables& bus, CodeplugImage& im, TransferDirection d);

#endif  // BUS_CODEPLUG_TRANSFER_H_
