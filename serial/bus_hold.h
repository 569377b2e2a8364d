// What a bus request holds of the host while it runs, and an open line for
// as long as it is open.
#ifndef SERIAL_BUS_HOLD_H_
#define SERIAL_BUS_HOLD_H_

#include "serial/serial_port.h"

// What masking the processor's interrupts around a bus request stands for
// on this host: the job-control stops (Ctrl+Z) wait until the request is
// over, so the program is never stopped holding the repeater's busy line.
void MaskInterrupts(BusHost& p);
void UnmaskInterrupts(BusHost& p);

// The bus line was set up for use or put back: while one is open the
// program runs at the lowest latency the host grants and HOST.INI's LATENCY
// allows (serial/realtime.h).
void BusLineOpened(BusHost& p);
void BusLineClosed(BusHost& p);

#endif  // SERIAL_BUS_HOLD_H_
