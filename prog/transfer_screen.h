// What rptprog shows while the core moves a codeplug: the core only
// reports, and this turns its reports into the counter and bar a
// technician watches, then checks what a read brought in.
#ifndef PROG_TRANSFER_SCREEN_H_
#define PROG_TRANSFER_SCREEN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "bus/bus_requests.h"
#include "bus/codeplug_transfer.h"
#include "codeplug/codeplug_image.h"
#include "shell/shell.h"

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
// clear the screen at the end. After a complete read the checksum is
// verified once more on the cleared screen, so that "checksum fail: " and
// the sum stand on row 4, which the menu page keeps, instead of being wiped
// with the progress display. For the same reason the notices the ports gave
// during the transfer are shown again on the cleared screen's row 25, and,
// after a transfer that went through, on the page drawn next.
// Each returns true when every block went through.
bool ProgramCodeplug(Shell& sh, BusVariables& bus, CodeplugImage& im);
bool ReadCodeplug(Shell& sh, BusVariables& bus, CodeplugImage& im);
// Reads what the repeater holds into before, as ReadCodeplug does, but
// leaves its checksum unjudged: row 4 speaks of the codeplug in memory.
bool ReadBeforeProgramming(Shell& sh, BusVariables& bus, CodeplugImage& before);

// Reads back what was just programmed, with "Verifying Block n Of N" and the
// bar, and clears the screen at the end. A read that fails shows its message
// as a transfer's failure does; a block that differs is named in an alert
// that stays until a key is pressed, and that key stays unread for whatever
// asks next.
VerifyOutcome VerifyProgrammedCodeplug(Shell& sh, BusVariables& bus, const CodeplugImage& im);
// Its two halves: the read-back with its progress, then the alert of a
// block that differs (or the clear), so that what it found can be recorded
// before the alert waits.
VerifyOutcome ReadBackProgrammed(Shell& sh, BusVariables& bus, const CodeplugImage& im);
void ShowReadBackOutcome(Shell& sh, const VerifyOutcome& v);

// The alert of a verify that found block `block` different, 36 characters.
std::string VerifyDifferenceText(int block);

// The transfer with its progress drawn, without the prompt and the final
// clear; a read ends by verifying the checksum of the image it leaves. The
// controller version goes to the shell. Returns true when every block went
// through (for a read: when the image was replaced). The notices the ports
// gave meanwhile are shown as they come and, with notices, kept there too.
bool TransferCodeplug(Shell& sh, BusVariables& bus, CodeplugImage& im, TransferDirection d,
                      std::vector<std::string>* notices = nullptr);

#endif  // PROG_TRANSFER_SCREEN_H_
