// The serial bus driver, the one piece that talks to the UART. Everything
// the programs do on the bus is one BusRequest with a numbered command; the
// request runs to its end before it returns and leaves its outcome in the
// caller's result word, so callers never see a half-done frame.
//
// Waits are counted in wait units of 132 us of bus time, so that timings hold
// whatever the host's clock does between requests.
#ifndef BUS_BUS_DRIVER_H_
#define BUS_BUS_DRIVER_H_

#include <cstdint>

#include "bus/bus_registers.h"
#include "bus/bus_report.h"
#include "serial/serial_port.h"

// Runs one request to its end. Only the low byte of result is the driver's
// (open, close and calibrate leave it alone); address and count say which
// memory bytes a read or write covers, count being the last data index; bit
// 15 of port picks COM2, and calibration keeps the wait count's low byte in
// it. An unknown command gives 6 and leaves the UART alone. The ports'
// notices go to report at the end; without one they wait for a request that
// has one.
void BusRequest(BusHost& p, uint16_t& result, BusData& data, uint16_t address, uint16_t count,
                BusCommand command, uint16_t& port, BusReport* report = nullptr);

// The calibration's arithmetic: the wait count from N, the loop iterations
// counted over five timer ticks.
uint32_t CalibrationWaitCount(uint32_t n);

#endif  // BUS_BUS_DRIVER_H_
