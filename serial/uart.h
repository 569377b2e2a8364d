// The 8250 UART of one COM port as the bus driver sees it: its register file,
// read and written one register at a time. Behind the registers sits a
// serial backend (serial/serial_backend.h): THR writes transmit, MCR's DTR
// bit drives the busy line, MSR reads the modem lines, LSR and RBR take in
// received bytes, and closing the divisor latch sets the line up.
//
// The model keeps to what the 8250 does where the driver could notice: no
// FIFO (a byte that arrives while RBR still holds one overwrites it and sets
// the overrun bit), no interrupts (IIR always reads "none pending"), THR
// always empty (bytes go to the backend at once and queue there).
#ifndef SERIAL_UART_H_
#define SERIAL_UART_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "serial/bus_trace.h"
#include "serial/serial_backend.h"

// What a register access is recorded against: the bus time it happens at
// (a look at MSR takes some), the bus trace and the notices a trace that
// cannot be written leaves.
struct UartBus {
  uint64_t& bus_time_us;
  BusTrace& trace;
  std::vector<std::string>& notices;
};

// Register offsets from the port's base address.
enum UartOffset : int {
  kUartData = 0,    // RBR (read), THR (write); DLL while the latch is open
  kUartIer = 1,     // DLM while the latch is open
  kUartIir = 2,
  kUartLcr = 3,
  kUartMcr = 4,
  kUartLsr = 5,
  kUartMsr = 6,
  kUartScratch = 7,
};

// Where the UARTs of COM1 and COM2 sit, and COM1's registers by address, as
// the tests drive them.
constexpr uint16_t kCom1Base = 0x3F8;
constexpr uint16_t kCom2Base = 0x2F8;
constexpr uint16_t kCom1Data = kCom1Base + kUartData;
constexpr uint16_t kCom1Lcr = kCom1Base + kUartLcr;
constexpr uint16_t kCom1Mcr = kCom1Base + kUartMcr;
constexpr uint16_t kCom1Lsr = kCom1Base + kUartLsr;
constexpr uint16_t kCom1Msr = kCom1Base + kUartMsr;

constexpr uint8_t kLcrDivisorLatch = 0x80;
constexpr uint8_t kLcrFramingBits = 0x3F;
constexpr uint8_t kMcrDtr = 0x01;
constexpr uint8_t kMcrOutputs = 0x1F;  // DTR, RTS, OUT1, OUT2, loop
constexpr uint8_t kLsrDataReady = 0x01;
constexpr uint8_t kLsrOverrun = 0x02;
constexpr uint8_t kLsrTransmitterEmpty = 0x60;  // THR empty and shift register empty
constexpr uint8_t kMsrRing = 0x40;
constexpr uint8_t kIirNonePending = 0x01;

// Bus time that one read of MSR takes: on the PC each look at the busy line
// is an I/O cycle of about a microsecond, which gives the driver's 0x9FFF
// looks a duration; every other register access lies inside a wait unit.
constexpr uint64_t kMsrLookUs = 1;

// The register file, as the BIOS leaves the port: 2400 baud, 8N1, all
// outputs off.
struct Uart {
  uint8_t rbr = 0;
  uint8_t thr = 0;
  uint8_t ier = 0;
  uint8_t iir = kIirNonePending;
  uint8_t lcr = 0x03;
  uint8_t mcr = 0;
  uint8_t lsr = kLsrTransmitterEmpty;
  uint8_t msr = 0;
  uint8_t scratch = 0;
  uint8_t dll = 0x30;
  uint8_t dlm = 0;
};

// One COM port: its UART, the backend behind it (made at the first register
// access) and what the bus trace needs to know about the line.
struct SerialLine {
  std::string name;  // "COM1", "COM2"
  Uart uart;
  std::unique_ptr<SerialBackend> backend;
  LineSettings active{0x30, 0x03};  // in effect since the latch last closed
  LineSettings before_open;         // what CLOSE puts back
  bool open = false;
  uint64_t opened_at_us = 0;        // the trace's time origin
  bool ring_seen = false;           // RI as last read, to trace its changes
  bool header_written = false;      // the trace's header for this run
};

LineSettings UartLineSettings(const Uart& u);

// One register read or write at the line's current bus time; the line's
// backend must exist.
uint8_t UartRead(const UartBus& ports, SerialLine& line, int offset);
void UartWrite(const UartBus& ports, SerialLine& line, int offset, uint8_t value);

// Bytes written to THR one after the other with nothing between them, as a
// 16550's transmit FIFO takes them: one TX line in the trace, one write to
// the backend.
void UartTransmitBurst(const UartBus& ports, SerialLine& line, std::span<const uint8_t> bytes);

// Moves a byte that has arrived by the current bus time into RBR.
void UartReceive(const UartBus& ports, SerialLine& line);

#endif  // SERIAL_UART_H_
