// What stands behind a serial line's UART: the virtual repeater, or a real
// serial device of the host. The UART model (serial/uart.h) turns register
// reads and writes into these calls; a backend never sees a register.
//
// Times are bus time in microseconds (serial/serial_port.h): the logical
// time at which the UART did something, not the moment the call happens.
#ifndef SERIAL_SERIAL_BACKEND_H_
#define SERIAL_SERIAL_BACKEND_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Clock;
class SerialOs;
struct HostIniSetting;
// The virtual repeater's settings (repeater/virtual_settings.h): only named here.
struct VirtualSettings;

// The PC's UART clock: 1.8432 MHz over 16, so divisor 12 gives 9600 baud.
constexpr uint32_t kUartBaseBaud = 115200;

// Line speed and framing as the divisor latch and LCR bits 0 to 5 set them.
struct LineSettings {
  uint16_t divisor = 0;
  uint8_t framing = 0;  // LCR bits 0-5: word length, stop bits, parity
  bool operator==(const LineSettings&) const = default;
};

// The one setting the repeater's bus runs at: 9600 baud, 8N1.
constexpr LineSettings kBusLineSettings{12, 0x03};

// Divisor 0 counts as 65536, as on the 8250.
uint32_t LineBaud(const LineSettings& s);
int LineDataBits(const LineSettings& s);
bool LineTwoStopBits(const LineSettings& s);
// 'N', 'O', 'E', 'M' (mark) or 'S' (space).
char LineParity(const LineSettings& s);
// Start, data, parity and stop bits, in microseconds, rounded.
uint32_t CharacterTimeUs(const LineSettings& s);
// "8N1", "7E2", "5N1.5".
std::string LineFramingText(const LineSettings& s);

enum class LineEvent {
  kOpen,    // the line is set up for use
  kChange,  // set up again with other settings while open
  kClose,   // put back to the settings it had before it was opened
};

class SerialBackend {
 public:
  virtual ~SerialBackend() = default;
  // The divisor latch was closed with settings s.
  virtual void SetLine(const LineSettings& s, LineEvent e, uint64_t t) = 0;
  // DTR, the PC's side of the busy line.
  virtual void SetDtr(bool on, uint64_t t) = 0;
  // A byte written to THR at t.
  virtual void Transmit(uint8_t byte, uint64_t t) = 0;
  // Bytes written at t in one go, as a frame fills a 16550's transmit FIFO:
  // they leave back to back, whatever the program does meanwhile.
  virtual void TransmitBurst(std::span<const uint8_t> bytes, uint64_t t) {
    for (uint8_t b : bytes) Transmit(b, t);
  }
  // Whether a frame goes out whole when HOST.INI leaves FRAMES to the line:
  // on a device the host's scheduling can come between two bytes; the
  // simulated line runs on bus time, where nothing can.
  virtual bool WholeFramesByDefault() const { return false; }
  // How much longer than its character time an echo may take on this line
  // with nothing amiss (an adapter's USB transfers, the host's hand-over):
  // what a paced byte's lateness is measured beyond.
  virtual uint64_t EchoLatencyUs() const { return 0; }
  // The next received byte that has arrived by t, if any, in arrival order.
  virtual bool TakeByte(uint64_t t, uint8_t& byte) = 0;
  // MSR bits 4 to 7 (CTS, DSR, RI, DCD) at t; the delta bits stay 0.
  virtual uint8_t ModemStatus(uint64_t t) = 0;
  // Waits from bus time `from` until `deadline`, or only until a received
  // byte is ready when that comes first, and returns the bus time the wait
  // ended at. It sleeps on the Clock as SleepSlackUs allows.
  virtual uint64_t WaitForByte(Clock& clock, uint64_t from, uint64_t deadline) = 0;
  // How far bus time may fall behind the clock before it is brought up to
  // date: a late wake-up within it is made good by the following waits.
  virtual uint64_t MaxLagUs() const = 0;
  // How far bus time may run ahead of the Clock before a wait sleeps. A
  // simulated line can let several waits pass in one sleep, a real one
  // cannot: its bytes come on the host's time.
  virtual uint64_t SleepSlackUs() const = 0;
  // True when received bytes queue up (a device's kernel buffer) rather than
  // overwrite the receive buffer as on the 8250.
  virtual bool QueuesReceivedBytes() const = 0;
  // True when a call may block on the host's time, as each control transfer
  // of a USB adapter does: the port then counts what a call took toward the
  // fixed wait that follows it, and never against a time-out.
  virtual bool CallsTakeTime() const { return false; }
  // After the PC released DTR: waits until the line as MSR shows it can
  // have followed, where the device shows it late (an adapter that reports
  // the modem lines now and then), and returns the bus time the wait ended.
  virtual uint64_t WaitForLineReport(Clock&, uint64_t t) { return t; }
  // What stands behind the line, for the trace's header: "virtual", or the
  // kind of adapter a device turned out to be.
  virtual std::string AdapterName() const { return "virtual"; }
  // The OS seam behind a device backend, for tests and benchmarks.
  virtual SerialOs* Os() { return nullptr; }
  // Why the line cannot be used since it was last set up for use: the
  // device is missing, not permitted, not a serial device or held by
  // another program, or the virtual repeater's memory is another program's
  // ("COM1 = /dev/ttyUSB0: in use by minicom (PID 4242)"). Empty when it
  // can be used. Nothing sent into such a line reaches anyone.
  virtual std::string Refusal() const { return {}; }
};

// What the maker of a virtual port's backend is given.
struct VirtualLineRequest {
  const std::string& port_name;  // "COM1"
  // The adapter model after "virtual:", in lower case; empty for "virtual".
  std::string_view model;
  // The unit of "virtual#N" (several distinct virtual repeaters at once), 0
  // for the one repeater of plain "virtual".
  int unit;
  // The settings the program gave the repeater when it plugged it in
  // (SerialPorts::virtual_settings), null for none, and HOST.INI's lines of
  // keys beyond the host's own, whose VIRTUAL.* ones go over them.
  const VirtualSettings* settings;
  const std::vector<HostIniSetting>& host_lines;
  const LineSettings& pc_line;
  Clock& clock;
  std::vector<std::string>& notices;
  // A failure that loses the technician's work (SerialPorts::warnings).
  std::vector<std::string>& warnings;
};

// Makes the backend of a port whose HOST.INI entry is "virtual" or
// "virtual:KIND", either with "#N". The virtual repeater is a device above the host layer: a
// program that offers it puts its maker into SerialPorts::make_virtual.
using VirtualBackendMaker = std::unique_ptr<SerialBackend> (*)(const VirtualLineRequest& request);

#endif  // SERIAL_SERIAL_BACKEND_H_
