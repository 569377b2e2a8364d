// The operating system as a serial device backend reaches it: opening and
// locking a device, bytes in and out, waiting for input, termios, the
// modem-line and counter ioctls, the low-latency flag, exclusive use, what
// sysfs says about the device, and what tells that another program holds it
// (UUCP lock files, flocks, processes). Nothing else of the host is touched by
// serial/serial_device.cc, so a model of a USB serial adapter can stand in
// for the host under the very code that drives a real one.
//
// Every call that acts returns 0 or the errno value of its failure (those
// that only answer a question answer it) and leaves errno alone; none of
// them retries on its own except across EINTR.
#ifndef SERIAL_SERIAL_OS_H_
#define SERIAL_SERIAL_OS_H_

#include <linux/serial.h>
#include <sys/ioctl.h>  // the TIOCM_ bits
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// What a wait for input found.
enum class PollOutcome {
  kTimeout,
  kReadable,
  kHangup,  // the far side has gone (a pty's master closed, an adapter unplugged)
};

// What the host knows of the device behind a path.
struct DeviceIdentity {
  std::string tty;     // the kernel's name for it ("ttyUSB0"); empty: not found
  std::string node;    // its real path below /dev ("ttyUSB0", "pts/3"); empty: none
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

  // Whether exclusive use is set on the device now, by anyone (TIOCGEXCL):
  // root's open goes through it, so root looks.
  virtual int ExclusiveHeld(int fd, bool& on) = 0;
  // The PID holding a flock on the file at path (/proc/locks); 0: unknown.
  virtual int LockHolder(const std::string& path) = 0;

  // UUCP lock files, which serial terminal programs keep for the device they
  // use. The folder they live in; empty: none are kept or looked at.
  virtual std::string LockDirectory() = 0;
  // Makes the file holding text, whole or not at all; EEXIST when the name
  // is taken.
  virtual int CreateLockFile(const std::string& path, const std::string& text) = 0;
  // At most kMaxLockFileText bytes of it; ENOENT when there is none.
  virtual int ReadLockFile(const std::string& path, std::string& text) = 0;
  virtual int RemoveLockFile(const std::string& path) = 0;

  // This process's PID; whether a process lives, whoever's it is; its name
  // ("minicom"), empty when unknown.
  virtual int ProcessId() = 0;
  virtual bool ProcessAlive(int pid) = 0;
  virtual std::string ProcessName(int pid) = 0;
};

// Where Debian keeps UUCP lock files (/var/lock links to it).
inline constexpr std::string_view kUucpLockDirectory = "/run/lock";
// A lock file holds a PID and a newline; anything longer is not one.
constexpr size_t kMaxLockFileText = 64;

// The host itself, with its UUCP lock files in lock_directory (empty: none).
std::unique_ptr<SerialOs> MakeHostSerialOs(
    const std::string& lock_directory = std::string(kUucpLockDirectory));

// For a tty's kernel name, what sysfs calls its driver and latency timer.
std::string TtyDriverLinkPath(const std::string& tty);
std::string TtyLatencyTimerPath(const std::string& tty);
std::string TtyRxTriggerPath(const std::string& tty);

#endif  // SERIAL_SERIAL_OS_H_
