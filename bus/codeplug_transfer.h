// Reading the codeplug from the repeater and programming it back.
#ifndef BUS_CODEPLUG_TRANSFER_H_
#define BUS_CODEPLUG_TRANSFER_H_

#include <cstdint>

#include "bus/bus_driver.h"
#include "codeplug/codeplug_image.h"
#include "shell/shell.h"

// Each program's bus variables.
struct BusVariables {
  uint16_t result = 0;
  BusData data;
  uint16_t port = 0;
};

void ProgramCodeplug(Shell& sh, BusVariables& bus, CodeplugImage& im);
void ReadCodeplug(Shell& sh, BusVariables& bus, CodeplugImage& im);

#endif  // BUS_CODEPLUG_TRANSFER_H_
