// One frame request: every command that puts frames on the bus. It claims the
// busy line, checks the echo of every byte it sends, takes in a reply where
// one is due, and sends a byte's frame again on any fault until the attempts
// run out, so a noisy line costs time but never a wrong byte. A reply whose
// check does not come out 0 counts as broken and is never taken as data.
//
// The wait for a free bus ends with result 7 after 0x9FFF looks, or once it
// has lasted as long as they would on the 8250, whichever comes first.
//
// A frame goes out in the form HOST.INI's FRAMES gives the line: whole, its
// five bytes (the check byte computed from the other four) in one write
// once the bus is claimed, each echo compared as it comes, with the same
// time-outs, results, attempts and busy-line steps; or paced, each byte on
// the echo of the one before. Whole, the rest of a frame whose echo
// differed is taken in before the next attempt. Paced, a write or control
// frame with a byte that went out late (bus/late_byte.h) is sent again as
// a further attempt, and a late alignment step is named in a notice.
#ifndef BUS_FRAME_REQUEST_H_
#define BUS_FRAME_REQUEST_H_

#include <cstdint>

#include "bus/bus_registers.h"
#include "protocol/bus_protocol.h"

// The state field holds one of these at a time.
enum FrameState : uint8_t {
  kStateNone = 0,        // an attempt is beginning
  kStateReceiving = 1,   // reply bytes are arriving
  kStateAfterWrite = 2,  // a frame without reply was sent and echoed
  kStateSending = 4,     // frame bytes go out, echoes are compared
  kStateAwaitReply = 8,  // the PC holds the bus and waits for a reply, or as a hold
  kStateDone = 16,
  kStateNextAttempt = 32,
};

// Time-out counts, in wait units.
constexpr uint8_t kTimeoutStart = 80;   // at the start, and after any time-out
constexpr uint8_t kTimeoutByte = 24;    // between reply bytes; after a frame without reply
constexpr uint8_t kTimeoutReply = 120;  // for a reply to begin
constexpr uint8_t kTimeoutHold = 40;    // the hold after a broken reply

constexpr uint8_t kSettleUnits = 12;
constexpr uint8_t kSlowSettleUnits = 78;
constexpr uint8_t kAttemptLimit = 10;       // reaching it ends the request
constexpr uint16_t kBusyPollLimit = 0x9FFF;  // looks at a busy line before giving up
// How long those looks take on the 8250, which bounds the wait for a free
// bus in time as well (its settle waits not counted).
constexpr uint64_t kBusyWaitLimitUs = uint64_t{kBusyPollLimit} * kMsrLookUs;


// Runs a frame request to its end and writes its BusResult into the low
// byte of result. The workspace's check table, register addresses and settle
// units must have been set for this request.
void RunFrameRequest(BusHost& p, uint16_t& result, BusData& data, uint16_t address, uint16_t count,
                     BusCommand command);

#endif  // BUS_FRAME_REQUEST_H_
