// The speeds a tty takes, as termios names them (B9600) and in baud: one
// table for the device code that sets a line and for the adapter model
// that reads back what was set.
#ifndef SERIAL_TTY_SPEEDS_H_
#define SERIAL_TTY_SPEEDS_H_

#include <termios.h>

#include <cstdint>

// The termios speed nearest to baud.
speed_t NearestTtySpeed(uint32_t baud);
// The baud of a termios speed; 9600 for one not in the table.
uint32_t BaudOfTtySpeed(speed_t code);

#endif  // SERIAL_TTY_SPEEDS_H_
