// The bus trace (HOST.INI key TRACE): every event at a serial line's
// registers, appended to a file one line each, as the microseconds of bus
// time since the line was opened and the event:
//
//   0 OPEN 9600 8N1        the line set up (the divisor latch closed)
//   1730 DTR 1             the PC's busy line
//   1731 TX 00             a byte written to THR
//   2773 RX 00             a byte the UART received
//   14021 RI 0             the busy line as the PC reads it, on each change
//   15100 CLOSE            the line put back as it was before OPEN
//
// The same for every backend, so a run against the virtual repeater and one
// against a real device can be laid side by side. The first time a program
// run touches a port, a header line goes before its events, so that runs in
// one growing file can be told apart:
//
//   # rptprog 2026-12-24 04:50:07 COM1 = /dev/ttyUSB0 adapter ftdi
#ifndef PLATFORM_BUS_TRACE_H_
#define PLATFORM_BUS_TRACE_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct BusTrace {
  std::string path;     // empty: no trace
  std::FILE* file = nullptr;
  bool failed = false;  // could not be opened or written: given up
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
// Pushes what was written out to the file (at CLOSE, so a trace can be read
// while the program runs on).
void FlushTrace(BusTrace& trace);
void CloseTrace(BusTrace& trace);

#endif  // PLATFORM_BUS_TRACE_H_
