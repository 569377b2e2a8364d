// A USB serial adapter with the virtual repeater on its far side, as the
// operating system would show it to the serial device backend: a SerialOs
// (serial/serial_os.h) on the program's clock. HOST.INI's
// "COM1 = virtual:KIND" puts the real device code over this model, so the
// code that drives a real adapter is the code under test.
//
// The kinds and their costs, so that results can be compared (where each
// figure comes from is said beside the table in adapter_costs.cc):
// - ideal: nothing costs anything; behaves exactly as "virtual". It stands
//   for a native 16550 port, whose receive trigger (rx_trig_bytes) starts at
//   8: until it is set to 1 a lone byte waits for the FIFO's time-out.
// - ftdi: each modem-line read or write blocks 1.0 ms; received bytes reach
//   the host at the next 1 ms tick of the chip's latency timer once low
//   latency was asked for, at the next 16 ms tick before, then within one
//   more IN poll; counters work. ftdi-16ms ignores the request.
// - cp210x: each modem-line read or write blocks 1.0 ms; no counters.
// - pl2303, ch341: a DTR write blocks 1.0 ms; a modem-line read costs
//   nothing but gives the line as it was 1.0 ms ago (a change shows, and the
//   RI counter moves, 1.0 ms after it happened).
// - cdc-acm: a DTR write blocks 1.0 ms; RI never changes.
// On every kind but ideal a write (a bulk OUT transfer) reaches the wire
// 0.1 to 1 ms after the call, and a received byte without a latency timer
// reaches the host 0.1 to 0.9 ms after it arrived; then the kernel hands it
// over as it does on a pty. Each of these is drawn from a source seeded by
// VIRTUAL.SEED, so a run repeats exactly. The bytes of one write follow
// each other on the wire a character time apart, and writes keep their
// order. A DTR write takes effect on the bus when the call returns; a
// modem-line read that blocks gives the line as the call returns.
//
// The busy line is the one the virtual repeater models: the PC's DTR or the
// repeater's own hold. The model keeps the line's history, to give the view
// of an adapter that reports it late and to count its changes. The
// repeater takes bytes more than two character times apart for two frames
// (repeater/repeater_line.h), so a write that reaches the wire late breaks
// the frame it belongs to, as on a real bus.
//
// Putting the device's own termios back closes the repeater's line (its
// memory file is written then), as closing the 8250's divisor latch on the
// old settings does for "virtual"; on the exit guard's way out nothing is
// written.
#ifndef REPEATER_ADAPTER_MODEL_H_
#define REPEATER_ADAPTER_MODEL_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "repeater/adapter_costs.h"
#include "repeater/virtual_settings.h"
#include "serial/serial_backend.h"
#include "serial/serial_os.h"
#include "repeater/virtual_repeater.h"

class AdapterModel final : public SerialOs {
 public:
  // warnings: where a failure that loses work goes (null: with the notices).
  AdapterModel(const AdapterModelCosts& costs, const VirtualSettings& settings, Clock& clock,
               std::vector<std::string>& notices, std::vector<std::string>* warnings = nullptr);
  ~AdapterModel() override;

  int Open(const std::string& path, int& fd) override;
  void Close(int fd) override;
  int Lock(int fd) override;
  int Read(int fd, uint8_t* bytes, size_t size, size_t& got) override;
  int Write(int fd, const uint8_t* bytes, size_t size, size_t& done) override;
  PollOutcome Poll(int fd, uint64_t timeout_us) override;
  int GetAttr(int fd, termios& t) override;
  int SetAttr(int fd, const termios& t) override;
  int Flush(int fd) override;
  int ModemBits(int fd, int& bits) override;
  int SetModemBits(int fd, int bits) override;
  int ClearModemBits(int fd, int bits) override;
  int Counters(int fd, serial_icounter_struct& c) override;
  int GetSerial(int fd, serial_struct& s) override;
  int SetSerial(int fd, const serial_struct& s) override;
  int Exclusive(int fd, bool on) override;
  DeviceIdentity Identify(const std::string& path) override;
  int SetRxTrigger(const std::string& tty, int bytes) override;
  int ExclusiveHeld(int fd, bool& on) override;
  int LockHolder(const std::string& path) override;
  std::string LockDirectory() override;
  int CreateLockFile(const std::string& path, const std::string& text) override;
  int ReadLockFile(const std::string& path, std::string& text) override;
  int RemoveLockFile(const std::string& path) override;
  int ProcessId() override;
  bool ProcessAlive(int pid) override;
  std::string ProcessName(int pid) override;

  VirtualRepeater& Repeater() { return repeater_; }
  const AdapterModelCosts& Costs() const { return costs_; }
  // The adapter is pulled out: every call on an open descriptor fails with
  // EIO and a poll sees a hang-up; it cannot be opened until plugged in again.
  void Unplug();
  void Plug();
  bool Dtr() const { return dtr_; }
  bool ExclusiveSet() const { return exclusive_; }
  bool LowLatency() const { return low_latency_; }
  bool IsOpen() const { return open_fd_ >= 0; }
  int RxTrigger() const { return rx_trigger_; }
  // Refuses SetRxTrigger, as sysfs does a user who may not write it.
  void RefuseRxTrigger() { rx_trigger_refused_ = true; }

 private:
  struct Held {
    uint64_t from;
    uint64_t until;  // UINT64_MAX: still held
  };
  struct HostByte {
    uint64_t at;
    uint8_t value;
  };

  uint64_t Now() { return clock_.NowMicros(); }
  // Blocks for a control transfer; nothing blocks on the exit guard's way out.
  void Block(uint64_t us);
  bool Usable(int fd) const { return fd >= 0 && fd == open_fd_ && plugged_; }
  int Failure(int fd) const;
  // When a byte that arrived at the PC's side at `arrival` reaches the
  // host, never before one that arrived earlier.
  uint64_t Deliver(uint64_t arrival);
  uint64_t Between(uint64_t low, uint64_t high);
  // Brings the repeater up to now: arrived bytes go on their way to the
  // host, and any hold of the busy line is noted.
  void Pump();
  void NoteHold();
  bool LineAt(uint64_t t) const;
  uint64_t EdgesBy(uint64_t t) const;
  void Prune();
  void SetDtr(bool on);
  // The modem-bit write both the set and the clear make; only DTR is wired.
  int WriteModemBits(int fd, int bits, bool on);
  LineSettings SettingsOf(const termios& t) const;

  AdapterModelCosts costs_;
  Clock& clock_;
  VirtualRepeater repeater_;
  termios own_{};      // the device's termios before anyone set it
  termios current_{};
  bool line_open_ = false;
  bool plugged_ = true;
  int open_fd_ = -1;
  int dead_fd_ = -1;  // the descriptor of an adapter pulled out, until closed
  int next_fd_ = 1000;
  bool exclusive_ = false;
  bool dtr_ = false;
  bool low_latency_ = false;
  std::deque<HostByte> to_host_;
  FaultRandom random_;          // the seeded source of the latencies
  uint64_t last_delivery_ = 0;  // received bytes keep their order
  uint64_t last_on_wire_ = 0;   // and so do writes
  int rx_trigger_ = kDefaultRxTrigger;
  bool rx_trigger_refused_ = false;
  std::vector<Held> held_;
  uint64_t pruned_edges_ = 0;
  uint64_t last_hold_from_ = 0;
  uint64_t last_hold_until_ = 0;
};

// The backend of a port whose HOST.INI entry is "virtual:KIND": the serial
// device backend over a model adapter. name is the port's ("COM1").
std::unique_ptr<SerialBackend> MakeAdapterModelBackend(const std::string& name,
                                                       const AdapterModelCosts& costs,
                                                       const VirtualSettings& settings,
                                                       Clock& clock,
                                                       std::vector<std::string>& notices,
                                                       AdapterModel** model = nullptr,
                                                       std::vector<std::string>* warnings = nullptr);

#endif  // REPEATER_ADAPTER_MODEL_H_
