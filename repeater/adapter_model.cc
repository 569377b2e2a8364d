/*
 * Answers a serial device's calls from a virtual repeater held in memory, with the delays of one
 * adapter kind added. Read, Write, Poll and the modem-line calls first run Pump, which brings the
 * repeater up to the present and queues its bytes in to_host_, each with the time Deliver gives
 * it. Holds of the busy line, the repeater's own and those made by DTR, gather in held_, from
 * which ModemBits takes the level and Counters the edges. Unplug and Plug play the cable being
 * pulled and put back.
 */
#include "repeater/adapter_model.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>

#include "serial/serial_guard.h"
#include "serial/serial_device.h"
#include "serial/tty_speeds.h"
#include "repeater/repeater_setup.h"

namespace {

// As the end of a hold it means DTR is still up; SetDtr looks for this value when it closes the
// hold.
constexpr uint64_t kNever = UINT64_MAX;

// The levels a 16550's receive FIFO can trigger at.
constexpr std::array<int, 4> kRxTriggerLevels = {1, 4, 8, 14};

// The settings a tty has before anyone sets it: 9600 baud 8N1, cooked.
termios OwnTermios() {
  termios t{};
  t.c_iflag = ICRNL | IXON;
  t.c_oflag = OPOST | ONLCR;
  t.c_cflag = CS8 | CREAD | HUPCL | CLOCAL;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return t;
}

// Control characters and the input speed are left out. SetAttr uses this to tell a return to the
// tty's own settings, which closes the line, from settings that open or change it.
bool SameTermios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace

AdapterModel::AdapterModel(const AdapterModelCosts& costs, const VirtualSettings& settings,
                           Clock& clock, std::vector<std::string>& notices,
                           std::vector<std::string>* warnings)
    : costs_(costs), clock_(clock), own_(OwnTermios()), current_(own_) {
  InitVirtualRepeater(repeater_, settings, SettingsOf(own_), notices);
  repeater_.warnings = warnings;
  // A source of its own, so that the repeater's faults draw as they did.
  random_.state = (uint64_t{settings.seed} << 8 | static_cast<uint64_t>(costs.kind)) ^
                  0x5DEECE66Dull;
}

AdapterModel::~AdapterModel() { EndRepeaterMemory(repeater_); }

void AdapterModel::Block(uint64_t us) {
  // While the exit guard puts the line back there is no waiting, so the way out isn't held up by
  // the model's delays.
  if (us == 0 || ExitGuardRestoring()) return;
  clock_.SleepUntil(Now() + us);
}

// EIO stands for a descriptor whose adapter was unplugged under it, EBADF for one that isn't open.
// The first lasts until Close is called on that descriptor.
int AdapterModel::Failure(int fd) const {
  if (fd >= 0 && fd == dead_fd_) return EIO;
  if (fd >= 0 && fd == open_fd_ && !plugged_) return EIO;
  return EBADF;
}

uint64_t AdapterModel::Between(uint64_t low, uint64_t high) {
  // Both ends are included in the draw. An empty range draws nothing, so a kind without this delay
  // leaves the random sequence where it was.
  if (high <= low) return low;
  return low + NextRandom(random_) % (high - low + 1);
}

uint64_t AdapterModel::Deliver(uint64_t arrival) {
  uint64_t tick = low_latency_ && costs_.low_latency_tick_us != 0 ? costs_.low_latency_tick_us
                                                                    : costs_.tick_us;
  // Rounds up to the next multiple of the tick: a byte arriving at 20100 us waits until 32000 with
  // a 16000 us timer, and until 21000 with a 1000 us one. A byte that lands on a tick doesn't wait
  // for another.
  uint64_t at = tick == 0 ? arrival : (arrival + tick - 1) / tick * tick;
  at += Between(costs_.in_min_us, costs_.in_max_us);
  if (costs_.rx_fifo && rx_trigger_ > 1) {
    at += kRxFifoTimeoutCharacters * CharacterTimeUs(SettingsOf(current_));
  }
  if (costs_.hand_over) {
    // An exponential tail by inversion, from 53 random bits.
    double u = static_cast<double>(NextRandom(random_) >> 11) * 0x1.0p-53;
    // u is at least 0 and below 1, so the logarithm stays finite. u = 0.5 adds 23 + 11 = 34 us.
    at += kHandOverFloorUs +
          static_cast<uint64_t>(-std::log1p(-u) * static_cast<double>(kHandOverTailUs));
  }
  // A later byte with a shorter draw must not overtake an earlier one. This keeps to_host_ in
  // order of time, which is why Read and Poll need look no further than its front.
  last_delivery_ = std::max(last_delivery_, at);
  return last_delivery_;
}

// The repeater shows one hold at a time, so this runs after each step that may start a new one; a
// hold replaced before it was noted would be missing from the level and the edge count. Comparing
// with the last one noted keeps repeated calls from adding it twice.
void AdapterModel::NoteHold() {
  const VirtualRepeater& r = repeater_;
  if (r.hold_until <= r.hold_from) return;
  if (r.hold_from == last_hold_from_ && r.hold_until == last_hold_until_) return;
  last_hold_from_ = r.hold_from;
  last_hold_until_ = r.hold_until;
  held_.push_back(Held{r.hold_from, r.hold_until});
  Prune();
}

void AdapterModel::Pump() {
  uint64_t now = Now();
  for (uint64_t next = RepeaterNextArrival(repeater_); next <= now;
       next = RepeaterNextArrival(repeater_)) {
    uint8_t byte = 0;
    // Without this exit a byte that can't be taken could leave the loop asking for the same
    // arrival again.
    if (!RepeaterTakeByte(repeater_, next, byte)) break;
    NoteHold();
    // Delivery counts from the byte's arrival, not from this call, so a program that looks late
    // finds the byte already due. With the adapter unplugged the byte is taken from the bus and
    // dropped.
    if (plugged_) to_host_.push_back(HostByte{Deliver(next), byte});
  }
  RepeaterRing(repeater_, now);  // a reply whose time has come goes out
  NoteHold();
}

// A hold covers its first microsecond but not its end, so one from 100 to 200 is up at 199 and
// down at 200.
bool AdapterModel::LineAt(uint64_t t) const {
  const VirtualSettings& s = repeater_.settings;
  if (!s.power) return false;
  if (s.busy == VirtualBusy::kStuck) return true;
  return std::any_of(held_.begin(), held_.end(),
                     [t](const Held& h) { return h.from <= t && t < h.until; });
}

// The edges of the busy line, the union of every hold, up to t.
uint64_t AdapterModel::EdgesBy(uint64_t t) const {
  const VirtualSettings& s = repeater_.settings;
  // A line without power or stuck busy has no new edges, so the count stands at what was folded in
  // before.
  if (!s.power || s.busy == VirtualBusy::kStuck) return pruned_edges_;
  std::vector<Held> begun;
  for (const Held& h : held_) {
    if (h.from <= t) begun.push_back(h);
  }
  std::sort(begun.begin(), begun.end(), [](const Held& a, const Held& b) { return a.from < b.from; });
  uint64_t edges = pruned_edges_;
  // Holds that overlap or touch make one stretch with one rise and one fall. Holds of 100 to 200
  // and 150 to 300 give 1 edge at t = 250 and 2 at t = 300.
  for (size_t i = 0; i < begun.size();) {
    uint64_t until = begun[i].until;
    size_t j = i + 1;
    while (j < begun.size() && begun[j].from <= until) until = std::max(until, begun[j++].until);
    ++edges;                 // it rose
    if (until <= t) ++edges;  // and fell again
    i = j;
  }
  return edges;
}

// Holds long over are folded into the count; a new hold never begins that
// far back.
void AdapterModel::Prune() {
  // The horizon must stay well beyond the largest report lag, 1000 us in the cost table, because
  // LineAt and EdgesBy are asked about moments that far back.
  constexpr size_t kKeep = 64;
  constexpr uint64_t kHorizonUs = 100000;
  if (held_.size() <= kKeep) return;
  uint64_t now = Now();
  // Early on the clock may be below the horizon, and the unsigned subtraction would wrap.
  if (now < kHorizonUs) return;
  uint64_t horizon = now - kHorizonUs;
  std::sort(held_.begin(), held_.end(), [](const Held& a, const Held& b) { return a.from < b.from; });
  std::vector<Held> kept;
  for (size_t i = 0; i < held_.size();) {
    uint64_t until = held_[i].until;
    size_t j = i + 1;
    while (j < held_.size() && held_[j].from <= until) until = std::max(until, held_[j++].until);
    // A stretch of joined holds is folded or kept as a whole; splitting it would count edges the
    // line never had. A DTR hold still open ends at kNever and so is kept.
    if (until < horizon) {
      pruned_edges_ += 2;
    } else {
      kept.insert(kept.end(), held_.begin() + static_cast<long>(i), held_.begin() + static_cast<long>(j));
    }
    i = j;
  }
  held_ = std::move(kept);
}

void AdapterModel::SetDtr(bool on) {
  // Setting the level it already has must not add a second hold, or edges with it.
  if (on == dtr_) return;
  dtr_ = on;
  uint64_t t = Now();
  RepeaterSetDtr(repeater_, on);
  if (on) {
    held_.push_back(Held{t, kNever});
    return;
  }
  // The open hold ends now, and from here on counts as a fall.
  for (Held& h : held_) {
    if (h.until == kNever) h.until = t;
  }
  Prune();
}

LineSettings AdapterModel::SettingsOf(const termios& t) const {
  static constexpr std::array<uint8_t, 4> kWordBits = {0, 1, 2, 3};  // CS5 to CS8
  LineSettings s;
  uint32_t baud = BaudOfTtySpeed(cfgetospeed(&t));
  // Adding half the baud rate before dividing rounds the divisor to the nearest whole number.
  s.divisor = static_cast<uint16_t>((kUartBaseBaud + baud / 2) / baud);
  // CSIZE sits in bits 4 and 5, so CS8 shifts down to 3. The bits added below follow a 16550's
  // line control register: 8 data bits with even parity give 0x03 | 0x08 | 0x10 = 0x1B, with odd
  // parity 0x0B.
  uint8_t framing = kWordBits[static_cast<size_t>((t.c_cflag & CSIZE) >> 4)];
  if (t.c_cflag & CSTOPB) framing |= 0x04;
  if (t.c_cflag & PARENB) {
    framing |= 0x08;
    bool odd = (t.c_cflag & PARODD) != 0;
    if (t.c_cflag & CMSPAR) {
      framing |= odd ? 0x20 : 0x30;  // mark, space
    } else if (!odd) {
      framing |= 0x10;
    }
  }
  s.framing = framing;
  return s;
}

int AdapterModel::Open(const std::string&, int& fd) {
  fd = -1;
  if (!plugged_) return ENOENT;
  // One user at a time; TIOCEXCL refuses anyone but root even after the
  // holder has gone, until it is cleared.
  if (open_fd_ >= 0 || exclusive_) return EBUSY;
  // The number is the model's own and no descriptor of the system. It goes up with each open, so
  // one left over from an earlier open doesn't match the new one.
  fd = open_fd_ = next_fd_++;
  // Opening a tty raises DTR and RTS.
  Pump();
  SetDtr(true);
  return 0;
}

void AdapterModel::Close(int fd) {
  if (fd == dead_fd_) dead_fd_ = -1;
  if (fd < 0 || fd != open_fd_) return;
  open_fd_ = -1;
  // The last close of a tty with HUPCL drops DTR.
  if (current_.c_cflag & HUPCL) SetDtr(false);
}

int AdapterModel::Lock(int fd) { return Usable(fd) ? 0 : Failure(fd); }

// Does not wait: with no byte due it returns 0 with got at 0. Bytes queued for a later moment stay
// in the queue.
int AdapterModel::Read(int fd, uint8_t* bytes, size_t size, size_t& got) {
  got = 0;
  if (!Usable(fd)) return Failure(fd);
  Pump();
  uint64_t now = Now();
  while (got < size && !to_host_.empty() && to_host_.front().at <= now) {
    bytes[got++] = to_host_.front().value;
    to_host_.pop_front();
  }
  return 0;
}

int AdapterModel::Write(int fd, const uint8_t* bytes, size_t size, size_t& done) {
  done = 0;
  if (!Usable(fd)) return Failure(fd);
  Pump();
  // One bulk OUT transfer: its bytes follow each other on the wire (the
  // repeater's line keeps them a character time apart), after the ones
  // written before.
  uint64_t on_wire = std::max(Now() + Between(costs_.out_min_us, costs_.out_max_us), last_on_wire_);
  last_on_wire_ = on_wire;
  // The whole buffer is taken, so a write that succeeds is never partial.
  for (; done < size; ++done) RepeaterTransmit(repeater_, bytes[done], on_wire);
  NoteHold();
  return 0;
}

PollOutcome AdapterModel::Poll(int fd, uint64_t timeout_us) {
  if (!Usable(fd)) return PollOutcome::kHangup;
  uint64_t end = Now() + timeout_us;
  for (;;) {
    Pump();
    uint64_t now = Now();
    uint64_t next = to_host_.empty() ? kNever : to_host_.front().at;
    // Looked at before the deadline, so a byte due at the very end still counts as readable, and a
    // timeout of 0 is a single look.
    if (next <= now) return PollOutcome::kReadable;
    if (now >= end) return PollOutcome::kTimeout;
    // A byte still on the bus gets its way to the host once it has arrived.
    clock_.SleepUntil(std::min({next, RepeaterNextArrival(repeater_), end}));
  }
}

int AdapterModel::GetAttr(int fd, termios& t) {
  if (!Usable(fd)) return Failure(fd);
  t = current_;
  return 0;
}

int AdapterModel::SetAttr(int fd, const termios& t) {
  if (!Usable(fd)) return Failure(fd);
  // Bytes that arrived before the change are timed with the old settings, since Deliver reads
  // current_.
  Pump();
  current_ = t;
  LineSettings s = SettingsOf(t);
  if (SameTermios(t, own_)) {
    // The tty's own settings on a line that was never opened are no event for the repeater.
    if (!line_open_) return 0;
    line_open_ = false;
    // On the exit guard's way out nothing is written.
    RepeaterSetLine(repeater_, s, ExitGuardRestoring() ? LineEvent::kChange : LineEvent::kClose);
    return 0;
  }
  RepeaterSetLine(repeater_, s, line_open_ ? LineEvent::kChange : LineEvent::kOpen);
  line_open_ = true;
  return 0;
}

int AdapterModel::Flush(int fd) {
  if (!Usable(fd)) return Failure(fd);
  Pump();
  // Bytes not yet due at the host go too. Those still on the bus are with the repeater and arrive
  // later.
  to_host_.clear();
  return 0;
}

int AdapterModel::ModemBits(int fd, int& bits) {
  bits = 0;
  if (!Usable(fd)) return Failure(fd);
  // The wait comes before Pump, so the level read belongs to the end of the transfer and not to
  // the moment of the call.
  Block(costs_.modem_read_us);
  Pump();
  uint64_t now = Now();
  // With a lag of 1000 us a call at 50000 sees the line as it was at 49000; below the lag it stops
  // at 0 rather than wrap. DTR is the adapter's own output and is shown without lag.
  uint64_t seen = now > costs_.report_lag_us ? now - costs_.report_lag_us : 0;
  if (dtr_) bits |= TIOCM_DTR;
  if (costs_.reports_ring && LineAt(seen)) bits |= TIOCM_RNG;
  return 0;
}

int AdapterModel::WriteModemBits(int fd, int bits, bool on) {
  if (!Usable(fd)) return Failure(fd);
  // DTR is the one line modelled: a call that leaves it out succeeds at once, with no delay.
  if ((bits & TIOCM_DTR) == 0) return 0;
  Block(costs_.dtr_write_us);
  // The level changes once the transfer is over, so the repeater is first brought up to that
  // moment.
  Pump();
  SetDtr(on);
  return 0;
}

int AdapterModel::SetModemBits(int fd, int bits) { return WriteModemBits(fd, bits, true); }

int AdapterModel::ClearModemBits(int fd, int bits) { return WriteModemBits(fd, bits, false); }

int AdapterModel::Counters(int fd, serial_icounter_struct& c) {
  c = {};
  if (!Usable(fd)) return Failure(fd);
  if (!costs_.counters) return EINVAL;
  Pump();
  uint64_t now = Now();
  uint64_t seen = now > costs_.report_lag_us ? now - costs_.report_lag_us : 0;
  // Rises and falls both count, so a finished hold adds 2. A kind that doesn't report ring stays
  // at 0 although the call succeeds.
  c.rng = costs_.reports_ring ? static_cast<int>(EdgesBy(seen)) : 0;
  return 0;
}

int AdapterModel::GetSerial(int fd, serial_struct& s) {
  s = {};
  if (!Usable(fd)) return Failure(fd);
  s.baud_base = static_cast<int>(kUartBaseBaud);
  if (low_latency_) s.flags |= ASYNC_LOW_LATENCY;
  return 0;
}

int AdapterModel::SetSerial(int fd, const serial_struct& s) {
  if (!Usable(fd)) return Failure(fd);
  // An adapter with a latency timer that has no low-latency setting keeps
  // its default whatever is asked.
  bool ignored = costs_.tick_us != 0 && costs_.low_latency_tick_us == 0;
  if (!ignored) low_latency_ = (s.flags & ASYNC_LOW_LATENCY) != 0;
  return 0;
}

int AdapterModel::Exclusive(int fd, bool on) {
  if (!Usable(fd)) return Failure(fd);
  exclusive_ = on;
  return 0;
}

int AdapterModel::SetRxTrigger(const std::string& tty, int bytes) {
  if (!plugged_ || !costs_.rx_fifo || tty != costs_.tty) return ENOENT;
  if (rx_trigger_refused_) return EACCES;
  // Rounds up to a level the chip has: 5 gives 8, and 20, above them all, stays at the highest,
  // 14.
  rx_trigger_ = kRxTriggerLevels.back();
  for (int level : kRxTriggerLevels) {
    if (level >= bytes) {
      rx_trigger_ = level;
      break;
    }
  }
  return 0;
}

DeviceIdentity AdapterModel::Identify(const std::string&) {
  DeviceIdentity id;
  if (!plugged_) return id;
  id.tty = costs_.tty;
  id.driver = costs_.driver;
  if (costs_.rx_fifo) {
    id.rx_trigger_bytes = rx_trigger_;
    id.rx_trigger_path = TtyRxTriggerPath(id.tty);
  }
  if (costs_.tick_us != 0) {
    // Must be the same choice as in Deliver, or the timer shown would not be the one the bytes
    // wait for.
    uint64_t tick = low_latency_ && costs_.low_latency_tick_us != 0 ? costs_.low_latency_tick_us
                                                                      : costs_.tick_us;
    id.latency_timer_ms = static_cast<int>(tick / 1000);
    id.latency_timer_path = TtyLatencyTimerPath(id.tty);
  }
  return id;
}

// A model keeps no lock files and knows of no other process: two programs
// on one model adapter meet at its memory file instead.
int AdapterModel::ExclusiveHeld(int fd, bool& on) {
  on = false;
  if (!Usable(fd)) return Failure(fd);
  on = exclusive_;
  return 0;
}

int AdapterModel::LockHolder(const std::string&) { return 0; }
std::string AdapterModel::LockDirectory() { return {}; }
int AdapterModel::CreateLockFile(const std::string&, const std::string&) { return ENOSYS; }
int AdapterModel::ReadLockFile(const std::string&, std::string& text) {
  text.clear();
  return ENOENT;
}
int AdapterModel::RemoveLockFile(const std::string&) { return ENOENT; }
int AdapterModel::ProcessId() { return static_cast<int>(::getpid()); }
bool AdapterModel::ProcessAlive(int) { return false; }
std::string AdapterModel::ProcessName(int) { return {}; }

void AdapterModel::Unplug() {
  if (!plugged_) return;
  // The repeater is brought up to the moment of unplugging while the adapter still counts as
  // plugged in.
  Pump();
  plugged_ = false;
  // Calls on this descriptor now fail with EIO until it is closed.
  dead_fd_ = open_fd_;
  open_fd_ = -1;
  exclusive_ = false;
  low_latency_ = false;
  // The repeater isn't told of a close; the next settings other than the tty's own reach it as an
  // open.
  line_open_ = false;
  current_ = own_;
  to_host_.clear();
  // The hold made by DTR ends with the adapter gone, so the busy line doesn't stay up on its
  // account.
  SetDtr(false);
}

// Brings back no descriptor: the program has to open the adapter again.
void AdapterModel::Plug() { plugged_ = true; }

std::unique_ptr<SerialBackend> MakeAdapterModelBackend(const std::string& name,
                                                       const AdapterModelCosts& costs,
                                                       const VirtualSettings& settings,
                                                       Clock& clock,
                                                       std::vector<std::string>& notices,
                                                       AdapterModel** model,
                                                       std::vector<std::string>* warnings) {
  auto os = std::make_unique<AdapterModel>(costs, settings, clock, notices, warnings);
  // Taken before the move below, which hands over the pointer and leaves the object in place, so
  // this and far_refusal still point into the model. Both hold as long as the model itself lives.
  if (model != nullptr) *model = os.get();
  // The repeater behind the model stays with it, so its refusal does too.
  const std::string* far_refusal = &os->Repeater().refusal;
  return MakeDeviceBackend(name, "virtual:" + std::string(costs.name), notices, clock,
                           std::move(os), far_refusal);
}
