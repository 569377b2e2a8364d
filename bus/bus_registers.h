// What the bus driver and its frame requests share: the numbered commands,
// the result codes, the register table, the request area and the driver's
// own workspace in it, and the register access and waits in wait units.
#ifndef BUS_BUS_REGISTERS_H_
#define BUS_BUS_REGISTERS_H_

#include <array>
#include <cstdint>

#include "protocol/crc8.h"
#include "serial/serial_port.h"

// What a bus request does; a number outside the table is refused with 6.
enum class BusCommand : int16_t {
  kBusCmdOpen = 1,
  kBusCmdControl05 = 2,   // control frame 00 01 05 08
  kBusCmdControl01 = 3,   // control frame 00 01 01 08
  kBusCmdWrite = 4,       // Count + 1 bytes from data bytes 0..Count to Address...
  kBusCmdRead = 5,        // Count + 1 bytes from Address... into data bytes 0..Count
  kBusCmdControl00 = 6,   // control frame 00 00 00 08
  kBusCmdClose = 7,
  kBusCmdCalibrate = 8,
  kBusCmdSendFrame = 9,   // the frame in data bytes 0 to 3, unchanged
  kBusCmdControl06 = 10,  // control frame 00 01 06 08
  kBusCmdSlowWrite = 11,  // as 4, with the bus free for 78 units before each frame
  kBusCmdControl09 = 12,  // control frame 00 01 09 08
};
using enum BusCommand;

// The outcome of a bus request; the driver writes 0 to 9.
enum BusResult : int16_t {
  kBusOk = 0,
  kBusEchoMismatch = 1,
  kBusReplyIncomplete = 2,
  kBusReplyCheck = 3,
  kBusReplyCode = 4,
  kBusNoReply = 5,
  kBusBadCommand = 6,
  kBusBusyLocked = 7,
  kBusNoEcho = 8,
  kBusBusyAfterWrite = 9,
  kBusDataChecksum = 10,  // shown by ShowBusResult, never written by the driver
  kBusProgramBug = 11,
};

// The register table's order.
enum BusRegister : int {
  kRegMsr = 0, kRegMcr, kRegLsr, kRegRbr, kRegThr, kRegIer, kRegDll, kRegDlm, kRegLcr,
};
constexpr int kBusRegisterCount = 9;

constexpr uint16_t kPortCom2Bit = 0x8000;
// Every bus timing is counted in this unit, fixed in microseconds here so
// that waits do not depend on how fast the host happens to be; at 9600 baud
// it is fine enough to place a look between two bits of a character.
constexpr uint32_t kWaitUnitUs = 132;

// Scratch state the driver keeps for itself, so a request needs no memory
// of its own. Callers leave it alone; what must survive between requests
// (the UART's settings to put back, the calibrated wait) is kept here too.
struct BusWorkspace {
  std::array<uint8_t, 5> receive_buffer{};
  uint8_t receive_index = 0;      // bytes received since the last restart
  std::array<uint8_t, 5> frame{};  // bytes 0 to 3, then the check byte
  uint8_t expected_reply_code = 0;  // 0: not tested
  uint8_t timeout_count = 0;        // wait units to poll for the next byte
  uint8_t state = 0;                // FrameState
  uint8_t running_check = 0;
  uint8_t attempt_counter = 0;
  uint8_t saved_dlm = 0;
  uint8_t saved_dll = 0;
  uint8_t saved_lcr = 0;
  uint8_t saved_ier = 0;
  uint8_t byte_index = 0;
  uint16_t busy_poll_counter = 0;
  uint8_t restart_pending = 0;
  CheckTable check_table{};
  std::array<uint16_t, kBusRegisterCount> registers{};
  uint32_t wait_count = 0;  // from calibration
  uint8_t settle_units = 0;
};

// The caller's request area, one per program for the whole run.
struct BusData {
  std::array<uint8_t, 256> data{};
  BusWorkspace workspace;
};

// Register access and waits for the frame requests.
uint8_t ReadRegister(BusHost& p, const BusWorkspace& ws, BusRegister r);
void WriteRegister(BusHost& p, const BusWorkspace& ws, BusRegister r, uint8_t value);
// `units` wait units in one.
void WaitUnits(BusHost& p, const BusWorkspace& ws, int units);
// Polls for a received byte for up to `units` wait units: the wait ends at
// the byte's arrival, as polling unit by unit and looking at LSR after each
// would, in one sleep instead of one for every unit.
void PollUnits(BusHost& p, const BusWorkspace& ws, int units);

#endif  // BUS_BUS_REGISTERS_H_
