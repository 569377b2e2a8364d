// Reading the codeplug from the repeater and programming it back, a frame
// per byte and a block of 32 bytes at a time, between the transfer's start
// and end frames. It draws nothing: progress, notices and the failure that
// ends a transfer go to the bus variables' BusReport, so rptprog, a test or
// a command line each show them their own way.
//
// A read fills a copy and replaces the working image only when every block
// came in, so a broken read never costs the technician's edits. A block count
// the image cannot hold is refused with code 10 before any block beyond it
// moves, and the line is closed on every way out. A line that cannot be used
// (BusReport::LineRefused) ends the transfer before its first frame.
#ifndef BUS_CODEPLUG_TRANSFER_H_
#define BUS_CODEPLUG_TRANSFER_H_

#include "bus/bus_report.h"
#include "bus/bus_requests.h"
#include "bus/controller_version.h"
#include "codeplug/codeplug_image.h"
#include "serial/serial_port.h"
#include "protocol/bus_protocol.h"

// The whole transfer; programming sets the image's checksum first. version
// is set to unknown when a read begins and to what the repeater holds once
// both of its reads succeed; programming leaves it alone. Returns true when
// every block went through (for a read: when the image was replaced).
bool RunCodeplugTransfer(BusHost& p, BusVariables& bus, CodeplugImage& im, TransferDirection d,
                         ControllerVersion& version);

// What reading back a programmed codeplug found.
struct VerifyOutcome {
  bool complete = false;     // every block came back
  int first_difference = -1;  // the first block that differs, -1: none
};

// Reads blocks 0 to N of im's own count back from the repeater (start frame,
// blocks reported as kVerify, end frame) and compares them with im by
// FirstDifferingBlock. A block that did not come back ends the read as a
// failed transfer does. im is not changed; read_back, when given, receives
// what came back (im's bytes past the blocks read) once every block did.
VerifyOutcome VerifyCodeplug(BusHost& p, BusVariables& bus, const CodeplugImage& im,
                             CodeplugImage* read_back = nullptr);

#endif  // BUS_CODEPLUG_TRANSFER_H_
