// Reading the codeplug from the repeater and programming it back, one byte
// per bus frame, in blocks of 32. No screen: progress, notices and the
// failure that ends a transfer go to the bus variables' BusReport.
//
// A transfer opens the line, sends the transfer start frame, moves blocks 0
// to N (N is byte 3 of block 0, so N + 1 blocks), sends the transfer end
// frame and closes the line; the line is closed again on every way out. A
// read first takes the controller version and the block count in single
// reads.
//
// A read goes into a copy of the image, which replaces the working image
// only when every block came in: a broken read leaves the technician's image
// exactly as it was. The controller version is known only when both of its
// reads succeeded.
//
// A block count beyond the image's 132 blocks (N above 131), read from the
// repeater or found in an image to program, is refused with code 10 before
// any block beyond it is moved: programming refuses before the line is
// opened; a read reports the refusal, then sends the end frame and closes
// the line, and keeps the old image.
#ifndef BUS_CODEPLUG_TRANSFER_H_
#define BUS_CODEPLUG_TRANSFER_H_

#include "bus/bus_report.h"
#include "bus/bus_requests.h"
#include "bus/controller_version.h"
#include "codeplug/codeplug_image.h"
#include "platform/platform.h"
#include "protocol/bus_protocol.h"

// The whole transfer; programming sets the image's checksum first. version
// is set to unknown when a read begins and to what the repeater holds once
// both of its reads succeed; programming leaves it alone. Returns true when
// every block went through (for a read: when the image was replaced).
bool RunCodeplugTransfer(Platform& p, BusVariables& bus, CodeplugImage& im, TransferDirection d,
                         ControllerVersion& version);

#endif  // BUS_CODEPLUG_TRANSFER_H_
