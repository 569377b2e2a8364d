/*
 * Emulates register access and waits for two COM ports on a bus clock of its own, bus_time_us,
 * which may run ahead of the host's clock or behind it. Port accesses go through Line, which makes
 * the backend on first use, and Timed, which adds the time a blocking call took. SerialWait then
 * moves the bus clock on and uses up blocked_us, so it has to follow the access it belongs to.
 * SerialCatchUp sleeps until the host has reached bus time.
 */
#include "platform/serial_port.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "platform/serial_device.h"
#include "platform/virtual_repeater.h"

namespace {

bool IsVirtual(std::string_view what) {
  constexpr std::string_view kVirtual = "virtual";
  if (what.size() != kVirtual.size()) return false;
  for (size_t i = 0; i < what.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(what[i])) != kVirtual[i]) return false;
  }
  return true;
}

SerialLine& Line(Platform& p, int port) {
  SerialLine& line = p.serial.lines[static_cast<size_t>(port)];
  if (!line.backend) {
    if (p.serial.trace.path.empty()) p.serial.trace.path = p.host.trace_file;
    const std::string& what = p.host.com[static_cast<size_t>(port)];
    if (IsVirtual(what)) {
      line.backend = MakeVirtualBackend(p.host.virtual_repeater, line.active, p.serial.notices);
    } else {
      line.backend =
          MakeDeviceBackend(line.name, what, p.serial.notices, *p.clock, MakeHostSerialOs());
    }
  }
  // A pause between requests (or a wake-up far too late) leaves bus time
  // behind; waits that far in the past would no longer be waits.
  uint64_t now = NowMicros(p);
  // With a MaxLagUs of 500 and bus time at 10000, a host time of 10400 changes nothing, while
  // 10501 sets bus time to 10501.
  if (now > p.serial.bus_time_us + line.backend->MaxLagUs()) p.serial.bus_time_us = now;
  return line;
}

}  // namespace

SerialPorts::SerialPorts() {
  lines[0].name = "COM1";
  lines[1].name = "COM2";
}

SerialPorts::~SerialPorts() {
  // The backends go while the notices are still alive, since a backend may hold a reference to
  // them.
  for (SerialLine& line : lines) line.backend.reset();
  CloseTrace(trace);
}

int PortOfAddress(uint16_t address) {
  if ((address & 0xFFF8) == kCom1Base) return 0;
  if ((address & 0xFFF8) == kCom2Base) return 1;
  return -1;
}

namespace {

// A register access whose backend call blocked moves bus time on by what it
// took, so that the time-out after it runs whole; the fixed wait after it
// counts that time.
template <typename Access>
auto Timed(Platform& p, SerialLine& line, Access&& access) {
  if (!line.backend->CallsTakeTime()) {
    p.serial.blocked_us = 0;
    return access();
  }
  // Counts from whichever clock is ahead: with bus time 5000 and host time 4800 before and 5300
  // after, 300 is added, not 500, and bus time lands on 5300.
  uint64_t before = std::max(NowMicros(p), p.serial.bus_time_us);
  auto value = access();
  uint64_t after = NowMicros(p);
  p.serial.blocked_us = after > before ? after - before : 0;
  p.serial.bus_time_us += p.serial.blocked_us;
  return value;
}

}  // namespace

uint8_t PortIn(Platform& p, uint16_t address) {
  int port = PortOfAddress(address);
  if (port < 0) return 0xFF;
  SerialLine& line = Line(p, port);
  return Timed(p, line, [&] { return UartRead(p.serial, line, address & 7); });
}

void PortOut(Platform& p, uint16_t address, uint8_t value) {
  int port = PortOfAddress(address);
  if (port < 0) return;
  SerialLine& line = Line(p, port);
  Timed(p, line, [&] {
    UartWrite(p.serial, line, address & 7, value);
    // Timed keeps the result of the access in a variable, so the lambda must return a value.
    return 0;
  });
}

void SerialWait(Platform& p, uint16_t address, uint32_t us, bool until_data) {
  int port = PortOfAddress(address);
  SerialLine* line = port >= 0 ? &Line(p, port) : nullptr;
  uint64_t blocked = std::exchange(p.serial.blocked_us, 0);
  uint64_t deadline = p.serial.bus_time_us + us;
  if (line == nullptr || !until_data) {
    // The access already moved bus time on by blocked, so a fixed wait is shortened by it. An
    // access begun at 5000 that blocked for 300, then a wait of 1000, gives 5300 + 1000 - 300 =
    // 6000. The min keeps the deadline from falling behind bus time.
    deadline -= std::min<uint64_t>(blocked, us);
    uint64_t slack = line == nullptr ? 0 : line->backend->SleepSlackUs();
    if (deadline > NowMicros(p) + slack) p.clock->SleepUntil(deadline);
    p.serial.bus_time_us = deadline;
    return;
  }
  UartReceive(p.serial, *line);
  // A byte that is already there ends the wait without moving bus time.
  if ((line->uart.lsr & kLsrDataReady) != 0) return;
  p.serial.bus_time_us = line->backend->WaitForByte(p, p.serial.bus_time_us, deadline);
  UartReceive(p.serial, *line);
}

void SerialAwaitLineReport(Platform& p, uint16_t address) {
  int port = PortOfAddress(address);
  if (port < 0) return;
  SerialLine& line = Line(p, port);
  uint64_t end = line.backend->WaitForLineReport(p, p.serial.bus_time_us);
  // What the last access blocked counts no more once the line was waited for.
  if (end > p.serial.bus_time_us) {
    p.serial.bus_time_us = end;
    p.serial.blocked_us = 0;
  }
}

uint64_t BusTimeUs(const Platform& p) { return p.serial.bus_time_us; }

void SerialCatchUp(Platform& p) {
  if (p.serial.bus_time_us > NowMicros(p)) p.clock->SleepUntil(p.serial.bus_time_us);
}

std::vector<std::string> TakeSerialNotices(Platform& p) {
  // Empties the vector in place, so references to it held by backends stay valid.
  return std::exchange(p.serial.notices, {});
}

// Makes the backend if there is none yet, unlike SerialPortInUse. port must be a valid index, not
// the -1 of PortOfAddress.
SerialBackend& SerialBackendOf(Platform& p, int port) { return *Line(p, port).backend; }

bool SerialPortInUse(const Platform& p, int port) {
  return p.serial.lines[static_cast<size_t>(port)].backend != nullptr;
}

VirtualRepeater* VirtualRepeaterOf(Platform& p, int port) {
  return SerialBackendOf(p, port).Repeater();
}
