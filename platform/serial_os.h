// The operating system as a serial device backend reaches it: opening and
// locking a device, bytes in and out, waiting for input, termios, the
// modem-line and counter ioctls, the low-latency flag, exclusive use, and
// what sysfs says about the device. Nothing else of the host is touched by
// platform/serial_device.cc, so a model of a USB serial adapter can stand in
// for the host under the very code that drives a real one.
//
// Every call returns 0 or the errno value of its failure and leaves errno
// alone; none of them retries on its own except across EINTR.
#ifndef PLATFORM_SERIAL_OS_H_
#define PLATFORM_SERIAL_OS_H_

#include <linux/serial.h>
#include <sys/ioctl.h>  // the TIOCM_ bits
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// What a wait for input found.
enum class PollOutcome {
  kTimeout,
  kReadable,
  kHangup,  // the far side has gone (a pty's master closed, an adapter unplugged)
};

// What the host knows of the device behind a path.
struct DeviceIdentity {
  std::string tty;     // the kernel's name for it ("ttyUSB0"); empty: not found
  std::string driver;  // the driver that serves it ("ftdi_sio"); empty: none (a pty)
  // A USB adapter's latency timer: how long it holds received bytes back.
  int latency_timer_ms = -1;       // -1: the device has none
  std::string latency_timer_path;  // where sysfs keeps it
  // A 16550's receive trigger: how many bytes its FIFO gathers before the
  // driver hears of them (a lone byte waits for the FIFO's time-out).
  int rx_trigger_bytes = -1;       // -1: the port has no such setting
  std::string rx_trigger_path;
};

class SerialOs {
 public:
  virtual ~SerialOs() = default;
  // Read and write, no controlling terminal, non-blocking, close-on-exec.
  virtual int Open(const std::string& path, int& fd) = 0;
  virtual void Close(int fd) = 0;
  // An advisory lock for this program alone, refused at once when held.
  virtual int Lock(int fd) = 0;
  // At most size bytes that are waiting now; got 0 with result 0: none.
  virtual int Read(int fd, uint8_t* bytes, size_t size, size_t& got) = 0;
  virtual int Write(int fd, const uint8_t* bytes, size_t size, size_t& done) = 0;
  // Waits up to timeout_us for input or a hang-up.
  virtual PollOutcome Poll(int fd, uint64_t timeout_us) = 0;
  virtual int GetAttr(int fd, termios& t) = 0;
  virtual int SetAttr(int fd, const termios& t) = 0;  // at once (TCSANOW)
  virtual int Flush(int fd) = 0;                       // both directions
  virtual int ModemBits(int fd, int& bits) = 0;        // TIOCMGET
  virtual int SetModemBits(int fd, int bits) = 0;      // TIOCMBIS
  virtual int ClearModemBits(int fd, int bits) = 0;    // TIOCMBIC
  virtual int Counters(int fd, serial_icounter_struct& c) = 0;  // TIOCGICOUNT
  virtual int GetSerial(int fd, serial_struct& s) = 0;          // TIOCGSERIAL
  virtual int SetSerial(int fd, const serial_struct& s) = 0;    // TIOCSSERIAL
  virtual int Exclusive(int fd, bool on) = 0;                   // TIOCEXCL, TIOCNXCL
  // Looks the device up in sysfs (/sys/class/tty/NAME/device/driver).
  virtual DeviceIdentity Identify(const std::string& path) = 0;
  // Sets the receive trigger of the tty named `tty` (/sys/class/tty/NAME/
  // rx_trig_bytes); the port takes the nearest level it has.
  virtual int SetRxTrigger(const std::string& tty, int bytes) = 0;
};

// The host itself.
std::unique_ptr<SerialOs> MakeHostSerialOs();

// For a tty's kernel name, what sysfs calls its driver and latency timer.
std::string TtyDriverLinkPath(const std::string& tty);
std::string TtyLatencyTimerPath(const std::string& tty);
std::string TtyRxTriggerPath(const std::string& tty);

#endif  // PLATFORM_SERIAL_OS_H_
