// Kinds of serial adapter, told apart by the driver that serves the tty, and
// what each means for the busy line: whether reading the modem lines asks
// the adapter or a copy its reports keep, and whether it reports the ring
// indicator at all.
#ifndef SERIAL_SERIAL_ADAPTER_H_
#define SERIAL_SERIAL_ADAPTER_H_

#include <cstdint>
#include <string_view>

enum class AdapterKind { kUnknown, kUart, kFtdi, kCp210x, kPl2303, kCh341, kCdcAcm };

struct AdapterTraits {
  AdapterKind kind;
  std::string_view name;  // as the trace and the notices give it
  // TIOCMGET answers from a copy that the adapter's own reports refresh, so
  // a change of the busy line shows only once it has been reported.
  bool caches_modem_lines;
  // False: RI is never reported, so nothing on the bus can be seen holding
  // the busy line.
  bool shows_busy_line;
  // How much longer than its character time an echo may take with nothing
  // amiss: on a USB adapter a bulk OUT transfer waits up to a 1 ms frame
  // for the wire and the echo up to one more to come in (a latency-timer
  // tick or an IN poll), plus the kernel's hand-over; a native port or a
  // pseudo-terminal only the hand-over.
  uint32_t echo_latency_us;
};

// The traits of a driver's name; an unknown or empty name (a pty) gives
// kUnknown, whose modem lines are taken as they read.
const AdapterTraits& AdapterOfDriver(std::string_view driver);
const AdapterTraits& AdapterTraitsOf(AdapterKind kind);

#endif  // SERIAL_SERIAL_ADAPTER_H_
