#include "bus/bus_result.h"

#include <array>

#include "bus/bus_driver.h"
#include "shell/messages.h"

namespace {

struct BusMessage {
  int16_t code;
  std::string_view text;
};

constexpr std::string_view kProtocolError = "Serial Bus Failure. Protocol error. ";

constexpr std::array<BusMessage, 12> kBusMessages = {{
    {kBusOk, "Programming Complete                "},
    {kBusEchoMismatch, kProtocolError},
    {kBusReplyIncomplete, kProtocolError},
    {kBusReplyCheck, kProtocolError},
    {kBusReplyCode, kProtocolError},
    {kBusNoReply, "Serial Bus Failure. Bus timeout.    "},
    {kBusBadCommand, kProtocolError},
    {kBusBusyLocked, "Serial Bus Failure. Busy line locked"},
    {kBusNoEcho, "Serial Bus Failure. Power fault.    "},
    {kBusBusyAfterWrite, kProtocolError},
    {kBusDataChecksum, "EEPROM Data Checksum Corrupted !    "},
    {kBusProgramBug, "Unexpected Program Bug Error (Ha)!  "},
}};

constexpr std::string_view kUnknownError = "Serial Bus Failure. Unknown error.  ";
constexpr std::string_view kBlankAlert = "                                    ";

constexpr int kKeyLineColumn = 44;
constexpr int kKeyLineRow = 2;
constexpr int16_t kPromptBlank = 0;

}  // namespace

std::string_view BusResultMessage(int16_t code) {
  for (const BusMessage& m : kBusMessages) {
    if (m.code == code) return m.text;
  }
  return kUnknownError;
}

void ShowBusResult(Shell& sh, int16_t code) {
  ShowPrompt(sh, kPromptBlank);
  std::string_view message = BusResultMessage(code);
  do {
    if (code == kBusOk) {
      ShowNotice(sh, message);
    } else {
      ShowAlert(sh, message);
    }
    WriteAt(sh, sh.tables->bus_result_key_line, kKeyLineColumn, kKeyLineRow, false, false);
  } while (!KeyPressed(*sh.platform));
  if (sh.tables->bus_result_clears_alert) {
    WriteAt(sh, kBlankAlert, kAlertColumn, kAlertRow, false, false);
  }
}
