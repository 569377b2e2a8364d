/*
 * Turns register names and wait units into port addresses and microseconds, using the address
 * table that BusRequest refills in the workspace before it runs a command.
 */
#include "bus/bus_registers.h"

uint8_t ReadRegister(BusHost& p, const BusWorkspace& ws, BusRegister r) {
  return PortIn(p, ws.registers[static_cast<size_t>(r)]);
}

void WriteRegister(BusHost& p, const BusWorkspace& ws, BusRegister r, uint8_t value) {
  PortOut(p, ws.registers[static_cast<size_t>(r)], value);
}

void WaitUnits(BusHost& p, const BusWorkspace& ws, int units) {
  // Three units make 396 us.
  SerialWait(p, ws.registers[kRegLsr], static_cast<uint32_t>(units) * kWaitUnitUs, false);
}

void PollUnits(BusHost& p, const BusWorkspace& ws, int units) {
  SerialWait(p, ws.registers[kRegLsr], static_cast<uint32_t>(units) * kWaitUnitUs, true);
}
