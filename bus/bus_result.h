// The words for a bus outcome, one fixed-width line for each BusResult; the
// screens show them (shell/bus_screen.h), and a command line can print them.
#ifndef BUS_BUS_RESULT_H_
#define BUS_BUS_RESULT_H_

#include <cstdint>
#include <string_view>

// The message of a code, 36 characters; codes outside 0 to 11, negative
// ones included, give the "Unknown error" line.
std::string_view BusResultMessage(int16_t code);

#endif  // BUS_BUS_RESULT_H_
