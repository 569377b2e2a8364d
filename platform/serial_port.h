// The serial ports COM1 and COM2.
#ifndef PLATFORM_SERIAL_PORT_H_
#define PLATFORM_SERIAL_PORT_H_

struct SerialPorts {};

#endif  // PLATFORM_SERIAL_PORT_H_
