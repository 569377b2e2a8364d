#include "shell/bus_screen.h"

#include <string>

#include "bus/bus_driver.h"
#include "bus/bus_result.h"
#include "serial/serial_port.h"
#include "shell/host_notices.h"
#include "shell/keys.h"
#include "shell/messages.h"

namespace {

constexpr std::string_view kBlankAlert = "                                    ";

constexpr int kKeyLineColumn = 44;
constexpr int kKeyLineRow = 2;
constexpr PromptKind kPromptBlank{0};

// The prompt blanked, then message (as the alert or as a notice) with the
// key line until a key is waiting; the key is left unread.
void HoldMessage(Shell& sh, std::string_view message, bool alert) {
  ShowPrompt(sh, kPromptBlank);
  do {
    if (alert) {
      ShowAlert(sh, message);
    } else {
      ShowNotice(sh, message);
    }
    WriteAt(sh, sh.tables->bus_result_key_line, kKeyLineColumn, kKeyLineRow, false, false);
  } while (!KeyPressed(*sh.platform));
}

}  // namespace

void ShowBusResult(Shell& sh, int16_t code) {
  HoldMessage(sh, BusResultMessage(code), code != kBusOk);
  if (sh.tables->bus_result_clears_alert) {
    WriteAt(sh, kBlankAlert, kAlertColumn, kAlertRow, false, false);
  }
}

void HoldAlert(Shell& sh, std::string_view text) { HoldMessage(sh, text, true); }

void ShowSerialWarnings(Shell& sh) {
  ShowNoticesUntilKey(sh, TakeSerialWarnings(*sh.platform));
}

void KeepNoticesAsWarnings(Shell& sh, ShellBusReport& report) {
  std::vector<std::string>& w = sh.platform->serial.warnings;
  w.insert(w.begin(), report.drawn_notices.begin(), report.drawn_notices.end());
  report.drawn_notices.clear();
}

void ShellBusReport::Notice(std::string_view text) {
  ShowNotice(sh_, text);
  drawn_notices.emplace_back(text);
}

// The reason stands where the open's notice always stood, and waits: the
// screen is cleared once the technician has read it.
void ShellBusReport::LineRefused(std::string_view why) { HoldMessage(sh_, why, false); }

void ShellBusReport::TransferFailed(int16_t code) { ShowBusResult(sh_, code); }

void ShellBusReport::Waiting() { PresentIfDue(*sh_.platform); }
