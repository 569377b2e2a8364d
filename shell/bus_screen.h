// How both programs show what the bus reports: a result's message held until
// the technician presses a key (the key is left for the menu that follows),
// and the ports' notices on the notice line. The key line and whether the
// alert is blanked afterwards are each program's own (ShellTables).
#ifndef SHELL_BUS_SCREEN_H_
#define SHELL_BUS_SCREEN_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bus/bus_report.h"
#include "shell/shell.h"

// Code 0 is written as a notice on row 25, every other code as the blinking
// alert; the key line goes to column 44 of row 2.
void ShowBusResult(Shell& sh, int16_t code);
// As ShowBusResult for a failure, with text as the alert, which stays.
void HoldAlert(Shell& sh, std::string_view text);

// The ports' warnings (work that was lost, serial/serial_port.h), shown
// once the screen that ran the requests is done: each on the notice line
// until a key is pressed, which only acknowledges (a Ctrl+C asks the exit
// question instead); row 25 is blank afterwards. One too long loses the
// middle, never its reason. Without warnings nothing is drawn and no key
// awaited.
void ShowSerialWarnings(Shell& sh);

// A program's BusReport: the ports' notices on the notice line (the last one
// stays), a transfer's failure by ShowBusResult, and a line that cannot be
// used by its reason on the notice line, held with the key line as a
// failure's message is. Progress is the program's own to draw.
class ShellBusReport : public BusReport {
 public:
  explicit ShellBusReport(Shell& sh) : sh_(sh) {}
  void Notice(std::string_view text) override;
  void LineRefused(std::string_view why) override;
  void TransferFailed(int16_t code) override;
  // The screen is brought up to date while the bus waits.
  void Waiting() override;

  // Every notice drawn since the caller last emptied it: a screen that is
  // redrawn after the requests would wipe them unread.
  std::vector<std::string> drawn_notices;

 protected:
  Shell& sh_;
};

// Makes the notices the report drew (and empties them) warnings ahead of the
// ports' own, for ShowSerialWarnings: for requests that went through, whose
// screen will be drawn over them.
void KeepNoticesAsWarnings(Shell& sh, ShellBusReport& report);

#endif  // SHELL_BUS_SCREEN_H_
