// The words for a bus outcome: ShowBusResult writes the code's message and a
// line that asks for a key, again and again until a key is waiting, and
// leaves that key for whoever reads the keyboard next. The key line, and
// whether the alert line is blanked after the key, are the program's own
// (ShellTables::bus_result_key_line and bus_result_clears_alert).
#ifndef BUS_BUS_RESULT_H_
#define BUS_BUS_RESULT_H_

#include <cstdint>
#include <string_view>

#include "shell/shell.h"

// The message of a code, 36 characters; codes outside 0 to 11, negative
// ones included, give the "Unknown error" line.
std::string_view BusResultMessage(int16_t code);

// Code 0 is written as a notice on row 25, every other code as the blinking
// alert; the key line goes to column 44 of row 2.
void ShowBusResult(Shell& sh, int16_t code);

#endif  // BUS_BUS_RESULT_H_
