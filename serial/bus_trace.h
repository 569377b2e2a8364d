// The bus trace (HOST.INI key TRACE): every event at a serial line's
// registers, appended to a file one line each, as the microseconds of bus
// time since the line was opened and the event:
//
//   0 OPEN 9600 8N1        the line set up (the divisor latch closed)
//   1730 DTR 1             the PC's busy line
//   1731 TX 00             a byte written to THR
//   1731 TX 00 01 05 08 37 a whole frame handed to the line in one write
//   2773 RX 00             a byte the UART received
//   9012 LATE 5210         the byte just written went out this many us
//                          later than the echo before it allowed (paced
//                          frames; bus/late_byte.h)
//   9630 RESEND            the frame goes again: a byte of it went out late
//   14021 RI 0             the busy line as the PC reads it, on each change
//   15100 CLOSE            the line put back as it was before OPEN
//
// The same for every backend, so a run against the virtual repeater and one
// against a real device can be laid side by side. The first time a program
// run touches a port, a header line goes before its events, so that runs in
// one growing file can be told apart:
//
//   # rptprog 2026-12-24 04:50:07 COM1 = /dev/ttyUSB0 adapter ftdi frames whole
#ifndef SERIAL_BUS_TRACE_H_
#define SERIAL_BUS_TRACE_H_

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Complete lines wait in memory up to this much before they are written.
constexpr size_t kTraceBufferBytes = 16384;

struct BusTrace {
  ~BusTrace();

  std::string path;  // empty: no trace
  int fd = -1;
  bool failed = false;  // could not be opened or written: given up
  bool failure_unnamed = false;  // a flush failed; the next event names it
  // Lines not yet in the file, whole lines only; the exit guard writes them
  // out when a signal ends the program, so `pending_length` grows only by
  // complete lines and drops to 0 only once they are written.
  std::vector<char> pending{};
  std::atomic<size_t> pending_length{0};
};

// Appends "<time> <event>"; the file is opened at the first line. A file
// that cannot be written is named once in notices and left alone.
void TraceEvent(BusTrace& trace, uint64_t time_us, std::string_view event,
                std::vector<std::string>& notices);
// "# <text>": a line that is no event, such as a run's header.
void TraceComment(BusTrace& trace, std::string_view text, std::vector<std::string>& notices);
// "TX 3F", "RX 00".
void TraceByte(BusTrace& trace, uint64_t time_us, std::string_view what, uint8_t byte,
               std::vector<std::string>& notices);
// "TX 00 01 05 08 37": bytes that went out together.
void TraceBytes(BusTrace& trace, uint64_t time_us, std::string_view what,
                std::span<const uint8_t> bytes, std::vector<std::string>& notices);
// Writes the lines kept so far to the file: at the end of every bus request
// and at CLOSE, so that the trace can be read while the program runs on and
// holds every request that was finished.
void FlushTrace(BusTrace& trace);
void CloseTrace(BusTrace& trace);

#endif  // SERIAL_BUS_TRACE_H_
