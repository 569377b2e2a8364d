#include "repeater/adapter_costs.h"

namespace {

// Where the figures come from:
// - Control transfers (a modem-line read or write) take a 1 ms USB frame
//   each; pl2303 and ch341 answer TIOCMGET from the interrupt endpoint's last
//   report, polled every 1 ms.
// - A bulk OUT transfer (a write) waits for a full-speed frame with room for
//   it: 0.1 to 1 ms before its first bit is on the wire.
// - A received byte: an FTDI chip sends its buffer when its latency timer
//   runs out (16 ms by default, 1 ms once the driver asks for low latency),
//   then at the host's next IN poll, within a microframe of 125 us; the
//   other kinds send at the next IN poll, 0.1 to 0.9 ms (0.5 ms on average).
// - The kernel's hand-over to the program: 23 us plus an exponential tail of
//   mean 16 us, which gives the 34 us median and 95 us 99th percentile
//   measured here over a pseudo-terminal on an idle machine.
// - A native 16550 (ideal) costs nothing once its receive trigger is 1.
const std::vector<AdapterModelCosts> kModels = {
    {.kind = AdapterModelKind::kIdeal, .name = "ideal", .driver = "serial8250", .tty = "ttyS0",
     .modem_read_us = 0, .dtr_write_us = 0, .report_lag_us = 0, .reports_ring = true,
     .tick_us = 0, .low_latency_tick_us = 0, .counters = true, .out_min_us = 0, .out_max_us = 0,
     .in_min_us = 0, .in_max_us = 0, .hand_over = false, .rx_fifo = true},
    {.kind = AdapterModelKind::kFtdi, .name = "ftdi", .driver = "ftdi_sio", .tty = "ttyUSB0",
     .modem_read_us = 1000, .dtr_write_us = 1000, .report_lag_us = 0, .reports_ring = true,
     .tick_us = 16000, .low_latency_tick_us = 1000, .counters = true, .out_min_us = 100,
     .out_max_us = 1000, .in_min_us = 0, .in_max_us = 125, .hand_over = true, .rx_fifo = false},
    {.kind = AdapterModelKind::kFtdi16ms, .name = "ftdi-16ms", .driver = "ftdi_sio",
     .tty = "ttyUSB0", .modem_read_us = 1000, .dtr_write_us = 1000, .report_lag_us = 0,
     .reports_ring = true, .tick_us = 16000, .low_latency_tick_us = 0, .counters = true,
     .out_min_us = 100, .out_max_us = 1000, .in_min_us = 0, .in_max_us = 125, .hand_over = true,
     .rx_fifo = false},
    {.kind = AdapterModelKind::kCp210x, .name = "cp210x", .driver = "cp210x", .tty = "ttyUSB0",
     .modem_read_us = 1000, .dtr_write_us = 1000, .report_lag_us = 0, .reports_ring = true,
     .tick_us = 0, .low_latency_tick_us = 0, .counters = false, .out_min_us = 100,
     .out_max_us = 1000, .in_min_us = 100, .in_max_us = 900, .hand_over = true, .rx_fifo = false},
    {.kind = AdapterModelKind::kPl2303, .name = "pl2303", .driver = "pl2303", .tty = "ttyUSB0",
     .modem_read_us = 0, .dtr_write_us = 1000, .report_lag_us = 1000, .reports_ring = true,
     .tick_us = 0, .low_latency_tick_us = 0, .counters = true, .out_min_us = 100,
     .out_max_us = 1000, .in_min_us = 100, .in_max_us = 900, .hand_over = true, .rx_fifo = false},
    {.kind = AdapterModelKind::kCh341, .name = "ch341", .driver = "ch341-uart", .tty = "ttyUSB0",
     .modem_read_us = 0, .dtr_write_us = 1000, .report_lag_us = 1000, .reports_ring = true,
     .tick_us = 0, .low_latency_tick_us = 0, .counters = true, .out_min_us = 100,
     .out_max_us = 1000, .in_min_us = 100, .in_max_us = 900, .hand_over = true, .rx_fifo = false},
    {.kind = AdapterModelKind::kCdcAcm, .name = "cdc-acm", .driver = "cdc_acm", .tty = "ttyACM0",
     .modem_read_us = 0, .dtr_write_us = 1000, .report_lag_us = 0, .reports_ring = false,
     .tick_us = 0, .low_latency_tick_us = 0, .counters = true, .out_min_us = 100,
     .out_max_us = 1000, .in_min_us = 100, .in_max_us = 900, .hand_over = true, .rx_fifo = false},
};

}  // namespace

const std::vector<AdapterModelCosts>& AdapterModels() { return kModels; }

const AdapterModelCosts* FindAdapterModel(std::string_view name) {
  for (const AdapterModelCosts& m : kModels) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

const AdapterModelCosts& AdapterModelOf(AdapterModelKind kind) {
  for (const AdapterModelCosts& m : kModels) {
    if (m.kind == kind) return m;
  }
  return kModels.front();
}
