/*
 * Wraps the numbered bus requests in named calls: each passes the caller's BusVariables through
 * Request to BusRequest, and the outcome is left in bus.result.
 */
#include "bus/bus_requests.h"

#include <string>

#include "serial/serial_port.h"

namespace {

// Command 9 takes its frame from data bytes 0 to 3; the driver sends exactly
// one frame whatever Count says.
constexpr uint16_t kSendFrameCount = 4;

void Request(BusHost& p, BusVariables& bus, uint16_t address, uint16_t count, BusCommand command) {
  BusRequest(p, bus.result, bus.data, address, count, command, bus.port, bus.report);
}

}  // namespace

bool BusOpen(BusHost& p, BusVariables& bus) {
  bus.result = 0;
  Request(p, bus, kBusLineAddress, 0, kBusCmdOpen);
  // Asked separately because the open request leaves the result alone, so a zero there proves
  // nothing. Port 0x8000 gives line index 1, port 0x0101 gives 0.
  std::string why = SerialLineRefusal(p, (bus.port & kPortCom2Bit) != 0 ? 1 : 0);
  if (why.empty()) return true;
  if (bus.report != nullptr) bus.report->LineRefused(why);
  return false;
}

void BusClose(BusHost& p, BusVariables& bus) {
  bus.result = 0;
  Request(p, bus, kBusLineAddress, 0, kBusCmdClose);
}

void BusSendFrame(BusHost& p, BusVariables& bus, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  bus.result = 0;
  bus.data.data[0] = b0;
  bus.data.data[1] = b1;
  bus.data.data[2] = b2;
  bus.data.data[3] = b3;
  Request(p, bus, 0, kSendFrameCount, kBusCmdSendFrame);
}

uint8_t BusReadByte(BusHost& p, BusVariables& bus, uint16_t address) {
  // Count is the last data index, so 0 asks for one byte.
  Request(p, bus, address, 0, kBusCmdRead);
  return bus.data.data[0];
}
