#include "bus/bus_driver.h"

void BusRequest(Platform&, uint16_t&, BusData&, uint16_t, uint16_t, int16_t, uint16_t&) {}
