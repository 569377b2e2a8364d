// The few requests the programs make of the driver by name: open and close
// the line, send one frame, read one byte. They keep the driver's numbered
// interface out of the code that moves codeplugs and alignment values.
#ifndef BUS_BUS_REQUESTS_H_
#define BUS_BUS_REQUESTS_H_

#include <cstdint>

#include "bus/bus_driver.h"
#include "serial/serial_port.h"

// Each program's bus variables, one set for the whole run.
struct BusVariables {
  uint16_t result = 0;  // BusResult of the last request; only its low byte is the driver's
  BusData data;         // data bytes 0 to 3 carry a frame; data byte 0 returns a read
  uint16_t port = 0;    // BusPort: bit 15 selects COM2
  BusReport* report = nullptr;  // where notices and a transfer's progress go
};

// The line's address for open and close; the driver does not use it.
constexpr uint16_t kBusLineAddress = 0x8000;

// Zero the result, then open (command 1) or close (command 7) the line.
// Neither writes the result. BusOpen is false when the line cannot be used
// (its reason has gone to the report's LineRefused): a caller sends no frame
// then, only the close.
bool BusOpen(BusHost& p, BusVariables& bus);
void BusClose(BusHost& p, BusVariables& bus);

// Zeroes the result and sends the frame b0 b1 b2 b3 and its check byte
// unchanged (command 9); the result then holds the outcome.
void BusSendFrame(BusHost& p, BusVariables& bus, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

// Reads the byte at address (command 5, one byte) without zeroing the
// result first; the driver writes its code either way. Returns data byte 0:
// the byte read, or after a failure whatever data byte 0 held before.
uint8_t BusReadByte(BusHost& p, BusVariables& bus, uint16_t address);

#endif  // BUS_BUS_REQUESTS_H_
