// What the bus core has to tell while it works: the serial ports' notices, a
// codeplug transfer's progress, and the failure that ends a transfer. The
// core itself shows nothing; each program fills this in: the full-screen
// programs draw it, a test records it, a command line prints it.
//
// Every call comes at the moment the thing happens, between two bus
// requests, so what a program draws appears when it always has.
#ifndef BUS_BUS_REPORT_H_
#define BUS_BUS_REPORT_H_

#include <cstdint>
#include <string_view>

// kVerify reads back what was just programmed, to compare.
enum class TransferDirection : uint8_t { kProgram, kRead, kVerify };

class BusReport {
 public:
  // A notice the serial ports gave during a request, such as an adapter
  // that cannot see the busy line; the driver passes each on at the
  // request's end.
  virtual void Notice(std::string_view) {}
  // The line could not be used at all, so nothing was sent: the device is
  // missing, not permitted, not a serial device, or another program holds
  // it or the virtual repeater's memory ("COM1 = /dev/ttyUSB0: in use by
  // minicom (PID 4242)"). A transfer ends at once after it, the line closed.
  // Unless told otherwise it is a notice.
  virtual void LineRefused(std::string_view why) { Notice(why); }
  // A transfer's blocks are about to move.
  virtual void TransferBegins(TransferDirection) {}
  // Block `block` (from 0) of `blocks` has been moved, whether or not every
  // byte of it went through.
  virtual void BlockDone(TransferDirection, int /*block*/, int /*blocks*/) {}
  // The transfer fails with this BusResult; the line is still open and the
  // transfer ends once this returns.
  virtual void TransferFailed(int16_t /*code*/) {}
  // The first byte of a block that failed, and how, as it happens.
  virtual void ByteFailed(uint16_t /*address*/, int16_t /*code*/) {}
  // Asked after every block but the last: true ends the transfer there, as
  // a failure would (end frame, line closed, a read's image kept), without a
  // code.
  virtual bool StopRequested() { return false; }
  // The bus is about to wait: at the end of every request and before each
  // of a transfer's pauses. Nothing reaches the terminal during a request,
  // so a program with a screen brings it up to date here.
  virtual void Waiting() {}

 protected:
  ~BusReport() = default;
};

#endif  // BUS_BUS_REPORT_H_
