/*
 * Finds the screen text for a bus result code by searching a table of code and text pairs, with
 * one fallback for a code the table lacks. Codes 1 to 4, 6 and 9 share a single text.
 */
#include "bus/bus_result.h"

#include <array>

#include "bus/bus_driver.h"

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

}  // namespace

std::string_view BusResultMessage(int16_t code) {
  for (const BusMessage& m : kBusMessages) {
    // The stored code decides, not the position, so the order of the entries does not matter.
    if (m.code == code) return m.text;
  }
  return kUnknownError;
}
