// The line between the PC and the repeater, on bus time. The bus carries
// bytes at the speed and framing the PC's UART is set to, and every byte
// comes back to the PC as its echo one character time after it was written.
// The repeater understands only 9600 baud 8N1: at any other setting it hears
// garbage, and its replies reach the PC garbled. The busy line is the PC's
// DTR or the repeater's own hold, which it keeps while it replies.
//
// Five bytes make a frame; a gap of more than two character times, or the PC
// claiming the bus, starts a new one. A new frame from the PC drops a reply
// that has not begun yet.
#ifndef REPEATER_REPEATER_LINE_H_
#define REPEATER_REPEATER_LINE_H_

#include <cstdint>

#include "serial/serial_backend.h"

struct VirtualRepeater;

// The PC set its UART up; closing the line writes the memory file back.
void RepeaterSetLine(VirtualRepeater& r, const LineSettings& s, LineEvent e);
void RepeaterSetDtr(VirtualRepeater& r, bool on);
// A byte the PC wrote to THR at t.
void RepeaterTransmit(VirtualRepeater& r, uint8_t byte, uint64_t t);
// The next byte that has reached the PC by t, if any.
bool RepeaterTakeByte(VirtualRepeater& r, uint64_t t, uint8_t& byte);
// The busy line as the PC's ring-indicator input shows it at t.
bool RepeaterRing(VirtualRepeater& r, uint64_t t);
// When the next byte reaches the PC, or UINT64_MAX when none is on its way.
uint64_t RepeaterNextArrival(VirtualRepeater& r);

#endif  // REPEATER_REPEATER_LINE_H_
