// The kinds of USB serial adapter the virtual line can stand behind, and
// what each costs: the figures the adapter model (adapter_model.h) plays
// out, in one table, so that results behind different kinds compare.
#ifndef REPEATER_ADAPTER_COSTS_H_
#define REPEATER_ADAPTER_COSTS_H_

#include <cstdint>
#include <string_view>
#include <vector>

enum class AdapterModelKind { kIdeal, kFtdi, kFtdi16ms, kCp210x, kPl2303, kCh341, kCdcAcm };

struct AdapterModelCosts {
  AdapterModelKind kind;
  std::string_view name;    // as HOST.INI gives it after "virtual:"
  std::string_view driver;  // what sysfs names as the tty's driver
  std::string_view tty;     // the tty's kernel name
  uint64_t modem_read_us;   // TIOCMGET blocks this long
  uint64_t dtr_write_us;    // TIOCMBIS and TIOCMBIC block this long
  uint64_t report_lag_us;   // TIOCMGET and the counters show the line this late
  bool reports_ring;        // false: RI never changes
  uint64_t tick_us;         // received bytes wait for the next tick of this latency timer
  uint64_t low_latency_tick_us;  // the timer once low latency is set (0: ignored)
  bool counters;            // TIOCGICOUNT works
  // A write reaches the wire this long after the call, drawn evenly.
  uint64_t out_min_us, out_max_us;
  // A received byte reaches the host this long after it arrived (after the
  // latency timer's tick where there is one), drawn evenly.
  uint64_t in_min_us, in_max_us;
  bool hand_over;           // then the kernel's hand-over, as on a pty
  bool rx_fifo;             // a 16550 with a receive trigger (sysfs rx_trig_bytes)
};

// The kernel's hand-over of a received byte to the program: this much, and
// an exponential tail of this mean (see adapter_costs.cc).
constexpr uint64_t kHandOverFloorUs = 23;
constexpr uint64_t kHandOverTailUs = 16;
// The receive trigger of a 16550 before anyone sets it, and how long a
// byte below it waits: the FIFO's time-out of four character times.
constexpr int kDefaultRxTrigger = 8;
constexpr uint64_t kRxFifoTimeoutCharacters = 4;

// The model of a HOST.INI name ("ftdi-16ms"), or null.
const AdapterModelCosts* FindAdapterModel(std::string_view name);
const AdapterModelCosts& AdapterModelOf(AdapterModelKind kind);
// Every kind, in the order above.
const std::vector<AdapterModelCosts>& AdapterModels();

#endif  // REPEATER_ADAPTER_COSTS_H_
