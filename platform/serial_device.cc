/*
 * Carries a COM port's bytes, line settings and modem lines to and from a tty. Constructing the
 * backend opens and locks the device and saves its settings; with fd_ at -1 the methods behave as
 * if nothing were attached. SetLine switches the tty between the emulated port's settings and the
 * saved ones, and Release puts the saved ones back before closing. Received bytes come from the
 * driver into rx_ through Fill and leave one at a time through TakeByte.
 */
#include "platform/serial_device.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/exit_guard.h"
#include "platform/platform.h"

namespace {

struct ErrorText {
  int error;
  const char* text;
};

constexpr std::array<ErrorText, 9> kErrorTexts = {{
    {EACCES, "permission denied"},
    {EPERM, "permission denied"},
    {ENOENT, "no such device"},
    {ENXIO, "no such device"},
    {ENODEV, "no such device"},
    {EBUSY, "in use by another program"},
    {EWOULDBLOCK, "in use by another program"},
    {ENOTTY, "not a serial device"},
    {EISDIR, "not a serial device"},
}};

struct Speed {
  uint32_t baud;
  speed_t code;
};

constexpr std::array<Speed, 17> kSpeeds = {{
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200},
    {300, B300}, {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400},
    {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200},
}};

// Picks the table speed with the smallest difference from baud. On a tie the lower speed stays,
// because only a strictly smaller distance replaces it: 3600 is 1200 away from both 2400 and 4800
// and gives B2400. Anything above 115200 gives B115200.
speed_t NearestSpeed(uint32_t baud) {
  const Speed* best = &kSpeeds[0];
  for (const Speed& s : kSpeeds) {
    auto distance = [baud](uint32_t b) { return b > baud ? b - baud : baud - b; };
    if (distance(s.baud) < distance(best->baud)) best = &s;
  }
  return best->code;
}

tcflag_t FramingFlags(const LineSettings& s) {
  static constexpr std::array<tcflag_t, 4> kSizes = {CS5, CS6, CS7, CS8};
  // LineDataBits must be 5 to 8, as it indexes kSizes unchecked: 8 bits give index 3, CS8.
  tcflag_t flags = kSizes[static_cast<size_t>(LineDataBits(s) - 5)];
  if (LineTwoStopBits(s)) flags |= CSTOPB;
  switch (LineParity(s)) {
    case 'O': flags |= PARENB | PARODD; break;
    case 'E': flags |= PARENB; break;
    // CMSPAR turns odd parity into a constant 1 (mark) and even parity into a constant 0 (space).
    case 'M': flags |= PARENB | PARODD | CMSPAR; break;
    case 'S': flags |= PARENB | CMSPAR; break;
    default: break;
  }
  return flags;
}

class DeviceBackend final : public SerialBackend {
 public:
  DeviceBackend(const std::string& name, const std::string& path,
                std::vector<std::string>& notices)
      : name_(name), path_(path), notices_(notices) {
    Open();
  }
  ~DeviceBackend() override { Release(); }

  void SetLine(const LineSettings& s, LineEvent e, uint64_t) override {
    // retry_ is set only by a kClose that found no device, so a failed open is tried once per
    // close and not again at each line change.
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

  void SetDtr(bool on, uint64_t) override {
    if (fd_ < 0 || !modem_lines_) return;
    int bits = TIOCM_DTR;
    ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);
  }

  void Transmit(uint8_t byte, uint64_t) override {
    if (fd_ < 0) return;
    while (write(fd_, &byte, 1) < 0 && errno == EINTR) {
    }
  }

  bool TakeByte(uint64_t, uint8_t& byte) override {
    if (!Fill()) return false;
    byte = rx_[rx_pos_++];
    return true;
  }

  uint8_t ModemStatus(uint64_t) override {
    int bits = 0;
    if (fd_ < 0 || !modem_lines_ || ioctl(fd_, TIOCMGET, &bits) != 0) return 0;
    uint8_t msr = 0;
    // Places the tty's inputs at bits 4 to 7 of the 8250's MSR, so CTS together with ring gives
    // 0x50. The change bits 0 to 3 stay 0.
    if (bits & TIOCM_CTS) msr |= 0x10;
    if (bits & TIOCM_DSR) msr |= 0x20;
    if (bits & TIOCM_RNG) msr |= 0x40;
    if (bits & TIOCM_CAR) msr |= 0x80;
    return msr;
  }

  uint64_t WaitForByte(Platform& p, uint64_t from, uint64_t deadline) override {
    // Buffered bytes must be checked first: ppoll sees only the driver's queue and could sleep
    // until the deadline with a byte already in rx_.
    if (rx_pos_ < rx_len_) return from;
    if (fd_ < 0) {
      p.clock->SleepUntil(deadline);
      return deadline;
    }
    for (;;) {
      uint64_t now = NowMicros(p);
      if (now >= deadline) return deadline;
      uint64_t left = deadline - now;
      timespec ts{static_cast<time_t>(left / 1000000u), static_cast<long>(left % 1000000u * 1000u)};
      pollfd pfd{fd_, POLLIN, 0};
      int n = ppoll(&pfd, 1, &ts, nullptr);
      if (n > 0 && (pfd.revents & POLLIN) != 0) {
        return std::clamp(NowMicros(p), from, deadline);
      }
      // A signal ends ppoll early; the loop then works out the time left afresh, so the deadline
      // does not move.
      if (n < 0 && errno == EINTR) continue;
      // Timed out, or the device hung up: the rest of the unit is plain time.
      p.clock->SleepUntil(deadline);
      return deadline;
    }
  }

  // Bytes arrive on the host's time, so bus time keeps close to it: a
  // time-out must never be cut short by catching up.
  uint64_t MaxLagUs() const override { return 500; }
  uint64_t SleepSlackUs() const override { return 0; }
  bool QueuesReceivedBytes() const override { return true; }

 private:
  void Notice(const std::string& what) {
    notices_.push_back(name_ + " = " + path_ + ": " + what);
  }

  // fd_ is set only after the lock and tcgetattr have succeeded, so an open fd_ means that saved_
  // holds the settings to restore. Each failure leaves fd_ at -1 and adds one notice.
  void Open() {
    if (path_.empty()) {
      notices_.push_back(name_ + ": no serial device named in HOST.INI");
      return;
    }
    int fd = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      Notice(DeviceErrorText(errno));
      return;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int error = errno;
      close(fd);
      Notice(DeviceErrorText(error == EWOULDBLOCK ? EBUSY : error));
      return;
    }
    if (tcgetattr(fd, &saved_) != 0) {
      close(fd);
      Notice(DeviceErrorText(ENOTTY));
      return;
    }
    ioctl(fd, TIOCEXCL);
    fd_ = fd;
    ExitGuardAddSerialDevice(fd_, saved_);
    int bits = 0;
    modem_lines_ = ioctl(fd_, TIOCMGET, &bits) == 0;
    if (!modem_lines_) Notice("no modem lines, the busy line reads free");
    LowerDtrAndRts();
    AskLowLatency();
    CheckUsbLatency();
  }

  void LowerDtrAndRts() {
    if (!modem_lines_) return;
    int bits = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd_, TIOCMBIC, &bits);
  }

  void AskLowLatency() {
    serial_struct ss{};
    if (ioctl(fd_, TIOCGSERIAL, &ss) != 0) return;
    ss.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd_, TIOCSSERIAL, &ss);
  }

  // A USB adapter holds received bytes back for its latency timer; above a
  // millisecond the echoes come too late for the bus timing.
  void CheckUsbLatency() {
    // Links are resolved because sysfs goes by the kernel's name: a link to /dev/ttyUSB0 yields
    // ttyUSB0.
    char* real = realpath(path_.c_str(), nullptr);
    if (real == nullptr) return;
    std::string tty = real;
    std::free(real);
    tty = tty.substr(tty.rfind('/') + 1);
    std::string sysfs = UsbLatencyTimerPath(tty);
    std::ifstream in(sysfs);
    int ms = 0;
    if (!(in >> ms) || ms <= 1) return;
    notices_.push_back(name_ + " latency " + std::to_string(ms) + " ms: echo 1 > " + sysfs);
  }

  void SetUp(const LineSettings& s) {
    // Starting from saved_ each time keeps an earlier framing from carrying over.
    termios t = saved_;
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    t.c_cflag |= CREAD | CLOCAL | HUPCL | FramingFlags(s);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    speed_t speed = NearestSpeed(LineBaud(s));
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    tcsetattr(fd_, TCSANOW, &t);
    tcflush(fd_, TCIOFLUSH);
    // Bytes already read belong to the old line settings, and tcflush empties only the driver's
    // queues.
    rx_pos_ = rx_len_ = 0;
    // Setting the line may raise them again.
    LowerDtrAndRts();
  }

  void Restore() {
    tcsetattr(fd_, TCSANOW, &saved_);
    LowerDtrAndRts();
  }

  void Release() {
    if (fd_ < 0) return;
    Restore();
    // The guard must let go before close, because the descriptor's number can be given to another
    // file afterwards.
    ExitGuardRemoveSerialDevice(fd_);
    close(fd_);
    fd_ = -1;
  }

  bool Fill() {
    // The device is read only when rx_ is used up, so no unread byte is overwritten.
    if (rx_pos_ < rx_len_) return true;
    if (fd_ < 0) return false;
    ssize_t n = read(fd_, rx_.data(), rx_.size());
    if (n <= 0) return false;
    rx_pos_ = 0;
    rx_len_ = static_cast<size_t>(n);
    return true;
  }

  std::string name_;
  std::string path_;
  std::vector<std::string>& notices_;
  int fd_ = -1;
  termios saved_{};
  bool modem_lines_ = false;
  bool retry_ = false;
  std::array<uint8_t, 256> rx_{};
  // Unread bytes run from rx_pos_ up to but not including rx_len_; equal values mean an empty
  // buffer.
  size_t rx_pos_ = 0;
  size_t rx_len_ = 0;
};

}  // namespace

std::string DeviceErrorText(int error) {
  for (const ErrorText& e : kErrorTexts) {
    if (e.error == error) return e.text;
  }
  std::string text = std::strerror(error);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

std::string UsbLatencyTimerPath(const std::string& tty_name) {
  return "/sys/bus/usb-serial/devices/" + tty_name + "/latency_timer";
}

// Returns a backend even when the device cannot be opened; the reason is then in notices, which
// must outlive the backend.
std::unique_ptr<SerialBackend> MakeDeviceBackend(const std::string& name, const std::string& path,
                                                 std::vector<std::string>& notices) {
  return std::make_unique<DeviceBackend>(name, path, notices);
}
