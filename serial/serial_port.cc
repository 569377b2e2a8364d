/*
 * Carries register accesses at the COM1 and COM2 addresses to the backend behind each line and
 * keeps the bus time they run on. Line makes a backend at first use, from the configured name: a
 * virtual line, a real device or a refused line that stays silent. Bus time may run ahead of the
 * clock or lag behind it: Timed adds what a backend call blocked, SerialWait moves it on and
 * sleeps when the lead is large enough, and Line pulls it up when it lags too far. Notices and
 * warnings gather in shared lists until they are taken.
 */
#include "serial/serial_port.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

#include "serial/serial_device.h"
#include "platform/visible_text.h"

namespace {

// Built anew for each use, once Line has settled the bus time.
UartBus UartBusOf(SerialPorts& s) { return {s.bus_time_us, s.trace, s.notices}; }

// The host's setting wins; only kByLine asks the backend, which must exist by then.
bool WholeFrames(const BusHost& p, const SerialLine& line) {
  switch (p.host.frames) {
    case FrameForm::kWhole:
      return true;
    case FrameForm::kPaced:
      return false;
    case FrameForm::kByLine:
      break;
  }
  return line.backend->WholeFramesByDefault();
}

void TraceHeader(BusHost& p, SerialLine& line, const std::string& what) {
  if (p.serial.trace.path.empty()) return;
  // The dash keeps the first field filled when no program name is set.
  std::string text = p.serial.program.empty() ? "-" : p.serial.program;
  text += " " + DateTimeText(p.clock->LocalDateTime()) + " " + line.name + " = " + what + " adapter " +
          line.backend->AdapterName() + " frames " + (WholeFrames(p, line) ? "whole" : "paced");
  TraceComment(p.serial.trace, text, p.serial.notices);
}

// Makes the backend if there is none, so even a query through here can open a device. port must be
// 0 or 1: it is used as an index unchecked.
SerialLine& Line(BusHost& p, int port) {
  SerialLine& line = p.serial.lines[static_cast<size_t>(port)];
  if (!line.backend) {
    // A trace path set beforehand wins over the host's setting.
    if (p.serial.trace.path.empty()) p.serial.trace.path = p.host.trace_file;
    const std::string& what = p.host.com[static_cast<size_t>(port)];
    VirtualLineName name;
    bool virtual_line = ParseVirtualLine(what, name);
    if (virtual_line && name.unit < 0) {
      line.backend = MakeRefusedLine(line.name + " = " + what + ": no such virtual unit (#1 to #" +
                                     std::to_string(kMaxVirtualUnit) + ")");
    } else if (virtual_line && p.serial.make_virtual != nullptr) {
      line.backend = p.serial.make_virtual(VirtualLineRequest{
          line.name, name.model, name.unit, p.serial.virtual_settings.get(), p.host.other_settings,
          line.active, *p.clock, p.serial.notices, p.serial.warnings});
    } else if (virtual_line) {
      line.backend = MakeRefusedLine(line.name + " = " + what + ": no virtual repeater in this program");
    } else {
      line.backend = MakeDeviceBackend(line.name, what, p.serial.notices, *p.clock,
                                       MakeHostSerialOs(p.serial.lock_directory));
    }
  }
  // CloseSerialPorts leaves this flag set, so a line opened again writes no second header.
  if (!line.header_written) {
    line.header_written = true;
    TraceHeader(p, line, p.host.com[static_cast<size_t>(port)]);
  }
  // A pause between requests (or a wake-up far too late) leaves bus time
  // behind; waits that far in the past would no longer be waits.
  uint64_t now = NowMicros(p);
  // With a largest lag of 500 and bus time 1000, a clock at 1400 changes nothing, while 1600 moves
  // bus time to 1600.
  if (now > p.serial.bus_time_us + line.backend->MaxLagUs()) p.serial.bus_time_us = now;
  return line;
}

}  // namespace

SerialPorts::SerialPorts() {
  lines[0].name = "COM1";
  lines[1].name = "COM2";
}

SerialPorts::~SerialPorts() {
  // The backends go first, while the trace and the lists are still there.
  for (SerialLine& line : lines) line.backend.reset();
  CloseTrace(trace);
}

int PortOfAddress(uint16_t address) {
  // The mask drops the three register bits: with a base of 0x3F8, address 0x3FD still belongs to
  // the port.
  if ((address & 0xFFF8) == kCom1Base) return 0;
  if ((address & 0xFFF8) == kCom2Base) return 1;
  return -1;
}

namespace {

// A register access whose backend call blocked moves bus time on by what it
// took, so that the time-out after it runs whole; the fixed wait after it
// counts that time.
template <typename Access>
auto Timed(BusHost& p, SerialLine& line, Access&& access) {
  if (!line.backend->CallsTakeTime()) {
    // Clears what an earlier access left, so that the next wait isn't shortened by it.
    p.serial.blocked_us = 0;
    return access();
  }
  // Only time beyond the bus time counts: with bus time 1000 and the clock going from 900 to 1200,
  // the call blocked 200 and bus time becomes 1200.
  uint64_t before = std::max(NowMicros(p), p.serial.bus_time_us);
  auto value = access();
  uint64_t after = NowMicros(p);
  p.serial.blocked_us = after > before ? after - before : 0;
  p.serial.bus_time_us += p.serial.blocked_us;
  return value;
}

}  // namespace

uint8_t PortIn(BusHost& p, uint16_t address) {
  int port = PortOfAddress(address);
  // An address outside both ports reads as all ones, like a bus nobody drives.
  if (port < 0) return 0xFF;
  SerialLine& line = Line(p, port);
  return Timed(p, line, [&] { return UartRead(UartBusOf(p.serial), line, address & 7); });
}

void PortOut(BusHost& p, uint16_t address, uint8_t value) {
  int port = PortOfAddress(address);
  if (port < 0) return;
  SerialLine& line = Line(p, port);
  Timed(p, line, [&] {
    UartWrite(UartBusOf(p.serial), line, address & 7, value);
    // Timed hands back a value, so a write returns a dummy one.
    return 0;
  });
}

void SerialSendBurst(BusHost& p, uint16_t address, std::span<const uint8_t> bytes) {
  int port = PortOfAddress(address);
  if (port < 0) return;
  SerialLine& line = Line(p, port);
  // The burst is timed as one access, so blocked_us covers all its bytes.
  Timed(p, line, [&] {
    UartTransmitBurst(UartBusOf(p.serial), line, bytes);
    return 0;
  });
}

bool SerialWholeFrames(BusHost& p, uint16_t address) {
  int port = PortOfAddress(address);
  return port >= 0 && WholeFrames(p, Line(p, port));
}

uint64_t SerialEchoLatencyUs(BusHost& p, uint16_t address) {
  int port = PortOfAddress(address);
  return port < 0 ? 0 : Line(p, port).backend->EchoLatencyUs();
}

void SerialTraceEvent(BusHost& p, uint16_t address, std::string_view event) {
  int port = PortOfAddress(address);
  if (port < 0) return;
  SerialLine& line = Line(p, port);
  // Trace times count from the line's opening, not from the start of bus time.
  TraceEvent(p.serial.trace, p.serial.bus_time_us - line.opened_at_us, event, p.serial.notices);
}

void SerialNotice(BusHost& p, uint16_t address, std::string_view text) {
  int port = PortOfAddress(address);
  if (port < 0) return;
  // Takes the name straight from the table rather than through Line, so a notice doesn't open the
  // device.
  p.serial.notices.push_back(p.serial.lines[static_cast<size_t>(port)].name + ": " +
                             std::string(text));
}

void SerialWait(BusHost& p, uint16_t address, uint32_t us, bool until_data) {
  int port = PortOfAddress(address);
  SerialLine* line = port >= 0 ? &Line(p, port) : nullptr;
  // Taken and cleared here, so one blocked access shortens at most one wait.
  uint64_t blocked = std::exchange(p.serial.blocked_us, 0);
  uint64_t deadline = p.serial.bus_time_us + us;
  if (line == nullptr || !until_data) {
    // Timed has already added the blocked time to bus time: after 200 blocked, a wait of 1000 adds
    // 800. The minimum keeps the deadline from falling before bus time.
    deadline -= std::min<uint64_t>(blocked, us);
    uint64_t slack = line == nullptr ? 0 : line->backend->SleepSlackUs();
    // Short waits only add to the lead: with a slack of 100 and a clock that hardly moves, waits
    // of 40 reach 40, 80 and 120, and the third one sleeps.
    if (deadline > NowMicros(p) + slack) p.clock->SleepUntil(deadline);
    p.serial.bus_time_us = deadline;
    return;
  }
  UartReceive(UartBusOf(p.serial), *line);
  // A byte already there ends the wait with bus time unchanged.
  if ((line->uart.lsr & kLsrDataReady) != 0) return;
  p.serial.bus_time_us = line->backend->WaitForByte(*p.clock, p.serial.bus_time_us, deadline);
  // Moves a byte that came during the wait into the UART, where the program's next read looks for
  // it.
  UartReceive(UartBusOf(p.serial), *line);
}

void SerialAwaitLineReport(BusHost& p, uint16_t address) {
  int port = PortOfAddress(address);
  if (port < 0) return;
  SerialLine& line = Line(p, port);
  uint64_t end = line.backend->WaitForLineReport(*p.clock, p.serial.bus_time_us);
  // What the last access blocked counts no more once the line was waited for.
  if (end > p.serial.bus_time_us) {
    p.serial.bus_time_us = end;
    p.serial.blocked_us = 0;
  }
}

uint64_t BusTimeUs(const BusHost& p) { return p.serial.bus_time_us; }

void SerialCatchUp(BusHost& p) {
  // Sleeps off the whole lead, without the slack SerialWait allows.
  if (p.serial.bus_time_us > NowMicros(p)) p.clock->SleepUntil(p.serial.bus_time_us);
}

std::vector<std::string> TakeSerialNotices(BusHost& p) {
  // The exchange leaves an empty list, so each notice is handed out once.
  return std::exchange(p.serial.notices, {});
}

std::vector<std::string> TakeSerialWarnings(BusHost& p) {
  return std::exchange(p.serial.warnings, {});
}

void CloseSerialPorts(BusHost& p) {
  // A later access through Line makes a new backend.
  for (SerialLine& line : p.serial.lines) line.backend.reset();
}

int ReportWarningsAtExit(std::string_view program, const std::vector<std::string>& warnings) {
  for (const std::string& w : warnings) {
    // A string_view needn't end in a null, so its length is passed as the precision.
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
                 VisibleText(w).c_str());
  }
  return warnings.empty() ? 0 : 1;
}

SerialBackend& SerialBackendOf(BusHost& p, int port) { return *Line(p, port).backend; }

std::string SerialLineRefusal(const BusHost& p, int port) {
  const SerialLine& line = p.serial.lines[static_cast<size_t>(port)];
  // Empty for a line not opened yet as well; asking doesn't open it.
  return line.backend ? line.backend->Refusal() : std::string();
}

namespace {

// Takes every byte and answers none, as a port with nothing attached.
class RefusedLine final : public SerialBackend {
 public:
  explicit RefusedLine(std::string refusal) : refusal_(std::move(refusal)) {}
  void SetLine(const LineSettings&, LineEvent, uint64_t) override {}
  void SetDtr(bool, uint64_t) override {}
  void Transmit(uint8_t, uint64_t) override {}
  bool TakeByte(uint64_t, uint8_t&) override { return false; }
  uint8_t ModemStatus(uint64_t) override { return 0; }
  uint64_t WaitForByte(Clock& clock, uint64_t, uint64_t deadline) override {
    // Sleeps the full wait, so the program's time-out passes as on a silent line.
    clock.SleepUntil(deadline);
    return deadline;
  }
  uint64_t MaxLagUs() const override { return 500; }
  uint64_t SleepSlackUs() const override { return 0; }
  bool QueuesReceivedBytes() const override { return true; }
  std::string AdapterName() const override { return "none"; }
  std::string Refusal() const override { return refusal_; }

 private:
  std::string refusal_;
};

}  // namespace

std::unique_ptr<SerialBackend> MakeRefusedLine(std::string refusal) {
  return std::make_unique<RefusedLine>(std::move(refusal));
}

bool SerialPortInUse(const BusHost& p, int port) {
  // True from a line's first use until it is closed, for a refused line too.
  return p.serial.lines[static_cast<size_t>(port)].backend != nullptr;
}

