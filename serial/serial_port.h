// The serial ports COM1 and COM2 as the PC's I/O space shows them: the 8250
// registers at 0x3F8 to 0x3FF (COM1) and 0x2F8 to 0x2FF (COM2), reached one
// register per call. HOST.INI's COM1 and COM2 say what stands behind each: the
// virtual repeater ("virtual", made by the program's make_virtual) or a serial
// device path. A port's backend is made at its first register access and
// kept for the run.
//
// Bus time. The driver's waits run on a logical clock, the bus time, in
// microseconds of the platform Clock. Every wait is a deadline chained from
// the one before, so a late wake-up is made good by the waits that follow
// instead of adding up over a transfer; the virtual repeater schedules its
// bytes on bus time too. Bus time never runs behind the Clock by more than
// the backend allows (after a pause between requests it jumps to the Clock),
// and ahead of it only within a request, by the backend's sleep slack.
#ifndef SERIAL_SERIAL_PORT_H_
#define SERIAL_SERIAL_PORT_H_

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "platform/virtual_line_name.h"
#include "serial/bus_trace.h"
#include "serial/realtime.h"
#include "serial/serial_backend.h"
#include "serial/serial_os.h"
#include "platform/timer_ticks.h"
#include "serial/uart.h"

struct SerialPorts {
  SerialPorts();
  // Puts every device back as it was found and writes back the virtual
  // repeater's memory when it changed.
  ~SerialPorts();
  SerialPorts(const SerialPorts&) = delete;
  SerialPorts& operator=(const SerialPorts&) = delete;

  std::array<SerialLine, 2> lines;  // COM1, COM2
  uint64_t bus_time_us = 0;
  // What the last register access took on the host's time, beyond bus time
  // (a backend whose calls block): it counts toward the fixed wait that
  // follows, which is measured from the start of that access.
  uint64_t blocked_us = 0;
  BusTrace trace;
  // The BIOS tick count lives here because the bus calibration is its only
  // reader.
  TimerTicks ticks;
  // What the notice line should say about the ports (a device that cannot be
  // opened, one without modem lines, ...), oldest first, until taken.
  std::vector<std::string> notices;
  // Failures that lose what the technician did (the virtual repeater's
  // memory not written back): each program shows them where they cannot be
  // missed, and one left at the end of the run goes to stderr with exit
  // status 1.
  std::vector<std::string> warnings;
  // The program's name, for the trace's header.
  std::string program;
  // Where the UUCP lock files of serial devices are kept; empty: none.
  std::string lock_directory = std::string(kUucpLockDirectory);
  // Makes the backend of a "virtual" port; without one such a port is a
  // line with nothing attached.
  VirtualBackendMaker make_virtual = nullptr;
  // The adapter models ("ftdi", ...) that maker offers after "virtual:", in
  // its order, for a command line that checks a name before it is used.
  std::vector<std::string> virtual_models;
  // The virtual repeater's own record of settings, which only its maker
  // reads (HOST.INI's VIRTUAL.* lines go over it when a line is made).
  std::shared_ptr<VirtualSettings> virtual_settings;
  // Its keys, for reading HOST.INI (LoadHostConfig), and the words that
  // describe the repeater HOST.INI sets up behind a line ("virtual#2"), for
  // a program that tells what stands behind its line.
  HostKeyReader virtual_keys = nullptr;
  std::string (*describe_virtual)(const HostConfig& host, const std::string& line) = nullptr;
};

// What the bus takes of the host: the core's host record and the serial
// ports, with the real-time hold of an open line.
struct BusHost : Host {
  SerialPorts serial;
  RealtimeState realtime;  // asked for while a bus line is open, when wanted
};

// An address outside both ports reads 0xFF, as an empty I/O port does, and
// takes writes without effect.
uint8_t PortIn(BusHost& p, uint16_t address);
void PortOut(BusHost& p, uint16_t address, uint8_t value);

// Waits us microseconds of bus time on the port that `address` belongs to.
// With until_data the wait ends as soon as that port's UART holds a received
// byte, at the byte's arrival, so an echo is taken the moment it comes; such
// a wait is a time-out and runs whole from the end of the access before it.
// A fixed wait (without until_data) counts the time that access blocked.
void SerialWait(BusHost& p, uint16_t address, uint32_t us, bool until_data);

// The bytes of a frame written to the THR at `address` in one go, so that
// they leave back to back (FRAMES = whole; serial/uart.h).
void SerialSendBurst(BusHost& p, uint16_t address, std::span<const uint8_t> bytes);
// Whether the port of `address` sends its frames whole: HOST.INI's FRAMES,
// or, left to the line, whole on a device and paced on plain "virtual".
bool SerialWholeFrames(BusHost& p, uint16_t address);
// What the port's line may add to an echo's character time with nothing
// amiss (SerialBackend::EchoLatencyUs).
uint64_t SerialEchoLatencyUs(BusHost& p, uint16_t address);
// An event of the driver's own ("RESEND") in the port's trace, at the
// current bus time.
void SerialTraceEvent(BusHost& p, uint16_t address, std::string_view event);
// A notice about the port of `address`: "COM1: " and the text.
void SerialNotice(BusHost& p, uint16_t address, std::string_view text);

// After the PC released DTR, waits until MSR can show the line as it is
// now: at once on a UART, up to a few milliseconds on an adapter that
// reports its modem lines late (SerialBackend::WaitForLineReport).
void SerialAwaitLineReport(BusHost& p, uint16_t address);

uint64_t BusTimeUs(const BusHost& p);
// Sleeps until the Clock has reached bus time: a wait may leave the Clock a
// little behind (see SerialBackend::SleepSlackUs), a request never does.
void SerialCatchUp(BusHost& p);

// The notices gathered so far, oldest first; the list is empty afterwards.
std::vector<std::string> TakeSerialNotices(BusHost& p);
// The same for the warnings.
std::vector<std::string> TakeSerialWarnings(BusHost& p);
// Ends every port's backend as the end of the run does (a device put back,
// the virtual repeater's memory written back), so that what fails at the
// end is in the warnings while the program can still tell of it.
void CloseSerialPorts(BusHost& p);
// At the very end, with the terminal put back: each warning on stderr after
// the program's name; the exit status, 1 when there were any.
int ReportWarningsAtExit(std::string_view program, const std::vector<std::string>& warnings);

// The port (0 for COM1, 1 for COM2) of a register address, or -1.
int PortOfAddress(uint16_t address);

// The backend of a port, made now if it does not exist yet.
SerialBackend& SerialBackendOf(BusHost& p, int port);
// Why the port's line cannot be used (SerialBackend::Refusal), empty when
// it can or nothing has touched the port yet.
std::string SerialLineRefusal(const BusHost& p, int port);
// A line with nothing attached that says why: a port whose HOST.INI entry
// names nothing this program can stand behind it.
std::unique_ptr<SerialBackend> MakeRefusedLine(std::string refusal);
// Whether anything has touched the port's registers yet.
bool SerialPortInUse(const BusHost& p, int port);

#endif  // SERIAL_SERIAL_PORT_H_
