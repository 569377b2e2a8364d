#include "bus/bus_driver.h"

#include <string>
#include <vector>

#include "bus/frame_request.h"
#include "serial/serial_port.h"
#include "platform/timer_ticks.h"
#include "serial/bus_hold.h"
#include "serial/uart.h"

namespace {

// Offsets from the port base, in the register table's order.
constexpr std::array<uint16_t, kBusRegisterCount> kRegisterOffsets = {6, 4, 5, 0, 0, 1, 0, 1, 3};

void FillRegisterAddresses(BusWorkspace& ws, uint16_t port) {
  uint16_t base = (port & kPortCom2Bit) != 0 ? kCom2Base : kCom1Base;
  for (int r = 0; r < kBusRegisterCount; ++r) {
    ws.registers[static_cast<size_t>(r)] = static_cast<uint16_t>(base + kRegisterOffsets[static_cast<size_t>(r)]);
  }
}

// Saves what it changes: IER, LCR and the divisor; MCR stays as it is.
void OpenLine(BusHost& p, BusWorkspace& ws) {
  ws.saved_ier = ReadRegister(p, ws, kRegIer);
  WriteRegister(p, ws, kRegIer, 0x00);
  ws.saved_lcr = ReadRegister(p, ws, kRegLcr);
  WriteRegister(p, ws, kRegLcr, kLcrDivisorLatch | kBusLineSettings.framing);
  ws.saved_dlm = ReadRegister(p, ws, kRegDlm);
  WriteRegister(p, ws, kRegDlm, static_cast<uint8_t>(kBusLineSettings.divisor >> 8));
  ws.saved_dll = ReadRegister(p, ws, kRegDll);
  WriteRegister(p, ws, kRegDll, static_cast<uint8_t>(kBusLineSettings.divisor & 0xFF));  // 9600 baud
  WriteRegister(p, ws, kRegLcr, kBusLineSettings.framing);  // 8N1, latch closed
}

void CloseLine(BusHost& p, BusWorkspace& ws) {
  WriteRegister(p, ws, kRegLcr, ws.saved_lcr | kLcrDivisorLatch);
  WriteRegister(p, ws, kRegDlm, ws.saved_dlm);
  WriteRegister(p, ws, kRegDll, ws.saved_dll);
  WriteRegister(p, ws, kRegLcr, ws.saved_lcr & static_cast<uint8_t>(~kLcrDivisorLatch));
  WriteRegister(p, ws, kRegIer, ws.saved_ier);
}

void Calibrate(BusHost& p, BusWorkspace& ws, uint16_t& port) {
  uint16_t t = ReadTimerTicks(p.serial.ticks);
  while (ReadTimerTicks(p.serial.ticks) == t) {
  }
  uint32_t n = 0;
  auto target = static_cast<uint16_t>(t + 6);
  do {
    ++n;
  } while (target > ReadTimerTicks(p.serial.ticks));
  ws.wait_count = CalibrationWaitCount(n);
  port = static_cast<uint16_t>((port & kPortCom2Bit) | (ws.wait_count & 0x00FF));
}

void ReportSerialNotices(BusHost& p, BusReport* report) {
  if (report == nullptr) return;
  for (const std::string& text : TakeSerialNotices(p)) report->Notice(text);
}

}  // namespace

uint32_t CalibrationWaitCount(uint32_t n) {
  uint32_t n16 = n >> 4;
  uint32_t w = 0;
  if (n16 < 65536) {
    w = n16 * 130u / 16892u;
  } else {
    uint32_t q = n16 / 16892u;
    if (n16 % 16892u >= 255) ++q;
    w = q * 130u;
  }
  if ((w & 0xFFFF) == 0) w |= 1;
  return w;
}

// Calibration runs unmasked, as it must on the PC to see the tick count
// advance; here the count it reads is a model that runs on its own.
void BusRequest(BusHost& p, uint16_t& result, BusData& data, uint16_t address, uint16_t count,
                BusCommand command, uint16_t& port, BusReport* report) {
  if (command != kBusCmdCalibrate) MaskInterrupts(p);
  BusWorkspace& ws = data.workspace;
  ws.check_table = kCheckTable;
  FillRegisterAddresses(ws, port);
  ws.settle_units = kSettleUnits;
  switch (command) {
    case kBusCmdOpen:
      OpenLine(p, ws);
      BusLineOpened(p);
      break;
    case kBusCmdClose:
      CloseLine(p, ws);
      BusLineClosed(p);
      break;
    case kBusCmdCalibrate:
      Calibrate(p, ws, port);
      break;
    default:
      RunFrameRequest(p, result, data, address, count, command);
      break;
  }
  SerialCatchUp(p);
  // Every finished request stands whole in the trace, whatever ends the
  // program next.
  FlushTrace(p.serial.trace);
  UnmaskInterrupts(p);
  // Nothing reaches the terminal during a request, so a stalled terminal can
  // never hold the busy line; what the request changed shows now.
  ReportSerialNotices(p, report);
  if (report != nullptr) report->Waiting();
}
