// The serial bus driver.
#ifndef BUS_BUS_DRIVER_H_
#define BUS_BUS_DRIVER_H_

#include <array>
#include <cstdint>

#include "platform/platform.h"

struct BusWorkspace {};

struct BusData {
  std::array<uint8_t, 256> data{};
  BusWorkspace workspace;
};

void BusRequest(Platform& p, uint16_t& result, BusData& data, uint16_t address, uint16_t count,
                int16_t command, uint16_t& port);

#endif  // BUS_BUS_DRIVER_H_
