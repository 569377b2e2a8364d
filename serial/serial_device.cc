#include "serial/serial_device.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>

#include "platform/exit_guard.h"
#include "serial/serial_guard.h"
#include "serial/lock_holder.h"
#include "serial/serial_adapter.h"
#include "serial/serial_device_errors.h"
#include "serial/tty_speeds.h"
#include "serial/uucp_lock.h"

namespace {

tcflag_t FramingFlags(const LineSettings& s) {
  static constexpr std::array<tcflag_t, 4> kSizes = {CS5, CS6, CS7, CS8};
  tcflag_t flags = kSizes[static_cast<size_t>(LineDataBits(s) - 5)];
  if (LineTwoStopBits(s)) flags |= CSTOPB;
  switch (LineParity(s)) {
    case 'O': flags |= PARENB | PARODD; break;
    case 'E': flags |= PARENB; break;
    case 'M': flags |= PARENB | PARODD | CMSPAR; break;
    case 'S': flags |= PARENB | CMSPAR; break;
    default: break;
  }
  return flags;
}

class DeviceBackend final : public SerialBackend {
 public:
  DeviceBackend(const std::string& name, const std::string& path,
                std::vector<std::string>& notices, Clock& clock, std::unique_ptr<SerialOs> os,
                const std::string* far_refusal)
      : name_(name),
        path_(path),
        notices_(notices),
        clock_(clock),
        os_(std::move(os)),
        far_refusal_(far_refusal) {
    Open();
  }
  ~DeviceBackend() override { Release(); }

  void SetLine(const LineSettings& s, LineEvent e, uint64_t t) override {
    Sync(t);
    if (e == LineEvent::kOpen && fd_ < 0 && retry_) {
      retry_ = false;
      Open();
    }
    if (fd_ < 0) {
      if (e == LineEvent::kClose) retry_ = true;
      return;
    }
    if (e == LineEvent::kClose) {
      Restore();
    } else {
      SetUp(s);
    }
  }

  void SetDtr(bool on, uint64_t t) override {
    Sync(t);
    if (fd_ < 0 || !modem_lines_) return;
    if (!on && traits_->caches_modem_lines && traits_->shows_busy_line) {
      // The count before our own change, to know when the adapter has
      // reported it.
      counters_usable_ = os_->Counters(fd_, before_release_) == 0;
      report_pending_ = true;
    }
    int error = on ? os_->SetModemBits(fd_, TIOCM_DTR) : os_->ClearModemBits(fd_, TIOCM_DTR);
    Check(error);
  }

  void Transmit(uint8_t byte, uint64_t t) override {
    TransmitBurst(std::span<const uint8_t>(&byte, 1), t);
  }

  // One write for the whole burst, so that the tty driver has every byte
  // before the first goes out.
  void TransmitBurst(std::span<const uint8_t> bytes, uint64_t t) override {
    Sync(t);
    while (fd_ >= 0 && !bytes.empty()) {
      size_t done = 0;
      int error = os_->Write(fd_, bytes.data(), bytes.size(), done);
      Check(error);
      if (error != 0 || done == 0) return;
      bytes = bytes.subspan(done);
    }
  }

  bool TakeByte(uint64_t t, uint8_t& byte) override {
    Sync(t);
    if (!Fill()) return false;
    byte = rx_[rx_pos_++];
    return true;
  }

  uint8_t ModemStatus(uint64_t t) override {
    Sync(t);
    int bits = 0;
    if (fd_ < 0 || !modem_lines_) return 0;
    if (int error = os_->ModemBits(fd_, bits); error != 0) {
      Check(error);
      return 0;
    }
    uint8_t msr = 0;
    if (bits & TIOCM_CTS) msr |= 0x10;
    if (bits & TIOCM_DSR) msr |= 0x20;
    if (bits & TIOCM_RNG) msr |= 0x40;
    if (bits & TIOCM_CAR) msr |= 0x80;
    return msr;
  }

  uint64_t WaitForByte(Clock& clock, uint64_t from, uint64_t deadline) override {
    if (rx_pos_ < rx_len_) return from;
    Sync(from);
    if (fd_ < 0) {
      clock.SleepUntil(deadline);
      return deadline;
    }
    uint64_t now = clock.NowMicros();
    if (now >= deadline) return deadline;
    PollOutcome outcome = os_->Poll(fd_, deadline - now);
    if (outcome == PollOutcome::kReadable) return std::clamp(clock.NowMicros(), from, deadline);
    if (outcome == PollOutcome::kHangup) Lost();
    // Timed out, or the device hung up: the rest of the wait is plain time.
    clock.SleepUntil(deadline);
    return deadline;
  }

  uint64_t WaitForLineReport(Clock&, uint64_t t) override {
    if (!report_pending_ || fd_ < 0) return t;
    report_pending_ = false;
    Sync(t);
    uint64_t start = clock_.NowMicros();
    uint64_t limit = start + kLineReportLimitUs;
    for (uint64_t now = start;; now = clock_.NowMicros()) {
      if (Reported() || fd_ < 0 || now >= limit) return std::max(t, now);
      clock_.SleepUntil(std::min(now + kLineReportPollUs, limit));
    }
  }

  // Bytes arrive on the host's time, so bus time keeps close to it: a
  // time-out must never be cut short by catching up.
  uint64_t MaxLagUs() const override { return 500; }
  uint64_t SleepSlackUs() const override { return 0; }
  bool QueuesReceivedBytes() const override { return true; }
  bool CallsTakeTime() const override { return true; }
  bool WholeFramesByDefault() const override { return true; }
  // A 16550 that still gathers several bytes before it tells holds a lone
  // echo for its FIFO's time-out, four character times.
  uint64_t EchoLatencyUs() const override {
    uint64_t fifo = rx_trigger_high_ ? 4u * CharacterTimeUs(kBusLineSettings) : 0;
    return traits_->echo_latency_us + fifo;
  }
  SerialOs* Os() override { return os_.get(); }
  std::string AdapterName() const override {
    return fd_ < 0 && !opened_once_ ? "none" : std::string(traits_->name);
  }
  std::string Refusal() const override {
    if (!refusal_.empty() || far_refusal_ == nullptr) return refusal_;
    return *far_refusal_;
  }

 private:
  void Notice(const std::string& what) { notices_.push_back(name_ + " = " + path_ + ": " + what); }

  // The device acts at the bus time of the call, never before it: a
  // simulated adapter lives on the clock, and a real one on the host's time,
  // which bus time never runs ahead of for long.
  void Sync(uint64_t t) {
    if (clock_.NowMicros() < t) clock_.SleepUntil(t);
  }

  void Check(int error) {
    if (fd_ >= 0 && DeviceGone(error)) Lost();
  }

  // The adapter has shown our release of DTR: its RI count moved, or, where
  // it keeps no count, RI reads clear.
  bool Reported() {
    if (counters_usable_) {
      serial_icounter_struct now{};
      int error = os_->Counters(fd_, now);
      if (error == 0) return now.rng != before_release_.rng;
      Check(error);
      return true;
    }
    int bits = 0;
    int error = os_->ModemBits(fd_, bits);
    Check(error);
    return error != 0 || (bits & TIOCM_RNG) == 0;
  }

  void Refuse(const std::string& why) { refusal_ = name_ + " = " + path_ + ": " + why; }

  // Whom the system names as holding the device, for a refused open.
  Status Held() {
    int pid = os_->LockHolder(path_);
    return Status::Error(StatusCode::kBusy, InUseText(pid, pid > 0 ? os_->ProcessName(pid) : ""),
                         EBUSY);
  }

  // A failed open or lock: held by someone, or the device's own error.
  Status Refused(int error) { return error == EBUSY ? Held() : DeviceOpenError(error); }

  // Opens and locks the device; on any failure nothing of it is kept and
  // the reason is the line's refusal.
  void Open() {
    refusal_.clear();
    if (path_.empty()) {
      refusal_ = name_ + ": no serial device named in HOST.INI";
      return;
    }
    if (Status opened = OpenAndLock(); !opened.ok()) Refuse(opened.reason());
  }

  // The UUCP lock comes first, so that a terminal program that holds the
  // line never sees DTR move.
  Status OpenAndLock() {
    if (Status locked = TakeUucpLock(*os_, os_->Identify(path_).node, uucp_); !locked.ok()) {
      return locked;
    }
    int fd = -1;
    if (int error = os_->Open(path_, fd); error != 0) return GiveUp(-1, Refused(error));
    // flock stops our own programs, root's among them; exclusive use set by
    // anyone else stops all but root, so root looks for it.
    if (int error = os_->Lock(fd); error != 0) return GiveUp(fd, Refused(error));
    if (bool exclusive = false; os_->ExclusiveHeld(fd, exclusive) == 0 && exclusive) {
      os_->Close(fd);  // our own flock must not be named as the holder's
      return GiveUp(-1, Held());
    }
    if (os_->GetAttr(fd, saved_) != 0) return GiveUp(fd, DeviceOpenError(ENOTTY));
    os_->Exclusive(fd, true);
    fd_ = fd;
    opened_once_ = true;
    rx_pos_ = rx_len_ = 0;
    report_pending_ = false;
    rx_trigger_high_ = false;
    ExitGuardAddSerialDevice(fd_, saved_, os_.get());
    traits_ = &AdapterOfDriver(os_->Identify(path_).driver);
    int bits = 0;
    modem_lines_ = os_->ModemBits(fd_, bits) == 0;
    if (!modem_lines_) {
      Notice("no modem lines, the busy line reads free");
    } else if (!traits_->shows_busy_line) {
      Notice(std::string(traits_->name) + " adapter, no collision detection");
    }
    LowerDtrAndRts();
    AskLowLatency();
    LowerRxTrigger();
    return Status::Ok();
  }

  // A native 16550 tells of received bytes once its FIFO holds the trigger
  // level (8 by default), or after the FIFO's time-out: each lone echo would
  // come four character times late. Set to 1 for as long as we hold the
  // port where sysfs offers it.
  void LowerRxTrigger() {
    DeviceIdentity id = os_->Identify(path_);
    if (id.rx_trigger_bytes <= 1) return;
    if (os_->SetRxTrigger(id.tty, 1) == 0 && os_->Identify(path_).rx_trigger_bytes == 1) {
      rx_trigger_tty_ = id.tty;
      rx_trigger_before_ = id.rx_trigger_bytes;
      return;
    }
    rx_trigger_high_ = true;
    notices_.push_back(name_ + " receive trigger " + std::to_string(id.rx_trigger_bytes) +
                       " bytes: echo 1 > " + id.rx_trigger_path);
  }

  void PutBackRxTrigger() {
    if (rx_trigger_tty_.empty()) return;
    os_->SetRxTrigger(rx_trigger_tty_, rx_trigger_before_);
    rx_trigger_tty_.clear();
  }

  Status GiveUp(int fd, Status why) {
    if (fd >= 0) os_->Close(fd);
    ReleaseUucpLock(*os_, uucp_);
    return why;
  }

  void LowerDtrAndRts() {
    if (fd_ < 0 || !modem_lines_) return;
    Check(os_->ClearModemBits(fd_, TIOCM_DTR | TIOCM_RTS));
  }

  // A USB adapter holds received bytes back for its latency timer; above a
  // millisecond the echoes come too late for the bus timing. A device that
  // keeps no such setting (a pty) says nothing.
  void AskLowLatency() {
    serial_struct ss{};
    if (os_->GetSerial(fd_, ss) != 0) return;
    low_latency_before_ = (ss.flags & ASYNC_LOW_LATENCY) != 0;
    low_latency_asked_ = true;
    ss.flags |= ASYNC_LOW_LATENCY;
    serial_struct now{};
    bool set = os_->SetSerial(fd_, ss) == 0 && os_->GetSerial(fd_, now) == 0 &&
               (now.flags & ASYNC_LOW_LATENCY) != 0;
    DeviceIdentity id = os_->Identify(path_);
    if (id.latency_timer_ms > 1) {
      notices_.push_back(name_ + " latency timer " + std::to_string(id.latency_timer_ms) +
                         " ms: echo 1 > " + id.latency_timer_path);
    } else if (!set) {
      Notice("low latency could not be set");
    }
  }

  void PutBackLowLatency() {
    if (!low_latency_asked_) return;
    low_latency_asked_ = false;
    serial_struct ss{};
    if (os_->GetSerial(fd_, ss) != 0) return;
    if (((ss.flags & ASYNC_LOW_LATENCY) != 0) == low_latency_before_) return;
    ss.flags ^= ASYNC_LOW_LATENCY;
    os_->SetSerial(fd_, ss);
  }

  void SetUp(const LineSettings& s) {
    termios t = saved_;
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    t.c_cflag |= CREAD | CLOCAL | HUPCL | FramingFlags(s);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    speed_t speed = NearestTtySpeed(LineBaud(s));
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    Check(os_->SetAttr(fd_, t));
    if (fd_ < 0) return;
    os_->Flush(fd_);
    rx_pos_ = rx_len_ = 0;
    // Setting the line may raise them again.
    LowerDtrAndRts();
  }

  void Restore() {
    Check(os_->SetAttr(fd_, saved_));
    LowerDtrAndRts();
  }

  // Puts the device back as it was found and closes it. Exclusive use ends
  // first: a device that outlives the program (a pty bridge) must not stay
  // refused to everyone else.
  void Release() {
    if (fd_ < 0) return;
    int fd = fd_;
    Restore();
    if (fd_ < 0) return;  // it went away meanwhile
    PutBackLowLatency();
    PutBackRxTrigger();
    os_->Exclusive(fd, false);
    ExitGuardRemoveSerialDevice(fd);
    os_->Close(fd);
    fd_ = -1;
    ReleaseUucpLock(*os_, uucp_);
  }

  // The device hung up or was unplugged: nothing of it is kept, and the
  // next line open looks for it afresh under the same name.
  void Lost() {
    int fd = fd_;
    fd_ = -1;
    ExitGuardRemoveSerialDevice(fd);
    os_->Close(fd);
    rx_pos_ = rx_len_ = 0;
    report_pending_ = false;
    low_latency_asked_ = false;
    rx_trigger_tty_.clear();
    rx_trigger_high_ = false;
    retry_ = true;
    ReleaseUucpLock(*os_, uucp_);
    Notice("device went away");
  }

  bool Fill() {
    if (rx_pos_ < rx_len_) return true;
    if (fd_ < 0) return false;
    size_t got = 0;
    int error = os_->Read(fd_, rx_.data(), rx_.size(), got);
    if (error != 0) Check(error);
    if (got == 0) return false;
    rx_pos_ = 0;
    rx_len_ = got;
    return true;
  }

  std::string name_;
  std::string path_;
  std::vector<std::string>& notices_;
  Clock& clock_;
  std::unique_ptr<SerialOs> os_;
  const std::string* far_refusal_;  // what keeps the far end from answering
  std::string refusal_;
  UucpLock uucp_;
  int fd_ = -1;
  termios saved_{};
  const AdapterTraits* traits_ = &AdapterOfDriver("");
  bool modem_lines_ = false;
  bool retry_ = false;
  bool opened_once_ = false;
  bool low_latency_asked_ = false;
  bool low_latency_before_ = false;
  bool report_pending_ = false;
  bool counters_usable_ = false;
  serial_icounter_struct before_release_{};
  std::string rx_trigger_tty_;  // set to 1 by us: put back to rx_trigger_before_
  int rx_trigger_before_ = 0;
  bool rx_trigger_high_ = false;  // could not be set
  std::array<uint8_t, 256> rx_{};
  size_t rx_pos_ = 0;
  size_t rx_len_ = 0;
};

}  // namespace

std::unique_ptr<SerialBackend> MakeDeviceBackend(const std::string& name, const std::string& path,
                                                 std::vector<std::string>& notices, Clock& clock,
                                                 std::unique_ptr<SerialOs> os,
                                                 const std::string* far_refusal) {
  return std::make_unique<DeviceBackend>(name, path, notices, clock, std::move(os), far_refusal);
}
