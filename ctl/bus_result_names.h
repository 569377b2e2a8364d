// Short names of the bus results for a command line, where the screen's
// 36-character messages ("Serial Bus Failure. Protocol error. ") say too
// little: a script's log should tell an echo mismatch from a bad check.
#ifndef CTL_BUS_RESULT_NAMES_H_
#define CTL_BUS_RESULT_NAMES_H_

#include <cstdint>
#include <string_view>

// "ok", "echo mismatch", "no echo", ...; "unknown result" outside the table.
std::string_view BusResultName(int16_t code);
// What a technician can do about it, or empty.
std::string_view BusResultHint(int16_t code);

#endif  // CTL_BUS_RESULT_NAMES_H_
