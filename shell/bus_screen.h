// How both programs show what the bus reports. ShowBusResult writes a
// code's message and a line that asks for a key, again and again until a key
// is waiting, and leaves that key for whoever reads the keyboard next. The
// key line, and whether the alert line is blanked after the key, are the
// program's own (ShellTables::bus_result_key_line and bus_result_clears_alert).
#ifndef SHELL_BUS_SCREEN_H_
#define SHELL_BUS_SCREEN_H_

#include <cstdint>
#include <string_view>

#include "bus/bus_report.h"
#include "shell/shell.h"

// Code 0 is written as a notice on row 25, every other code as the blinking
// alert; the key line goes to column 44 of row 2.
void ShowBusResult(Shell& sh, int16_t code);

// A program's BusReport: the ports' notices on the notice line (the last one
// stays), a transfer's failure by ShowBusResult. Progress is the program's
// own to draw.
class ShellBusReport : public BusReport {
 public:
  explicit ShellBusReport(Shell& sh) : sh_(sh) {}
  void Notice(std::string_view text) override;
  void TransferFailed(int16_t code) override;

 protected:
  Shell& sh_;
};

#endif  // SHELL_BUS_SCREEN_H_
