#include "serial/serial_guard.h"

#include <sys/ioctl.h>

#include <atomic>

#include "platform/exit_guard.h"
#include "serial/serial_os.h"

namespace {

// Everything a signal handler reads is set up beforehand; the handler only
// makes system calls (tcsetattr, ioctl) or the seam's own.

constexpr int kMaxSerialDevices = 8;

struct SerialSlot {
  std::atomic<int> fd{-1};  // -1: free; set only after saved and os are complete
  termios saved{};
  SerialOs* os = nullptr;   // null: the host's calls directly
};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

SerialSlot g_serial[kMaxSerialDevices];

std::atomic<bool> g_restoring{false};
bool g_registered = false;

// A device that outlives the program (a pty bridge) must not stay refused
// to everyone else, so exclusive use ends too.
void RestoreSerialDevices() {
  g_restoring.store(true);
  for (SerialSlot& slot : g_serial) {
    int fd = slot.fd.load();
    if (fd < 0) continue;
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (slot.os != nullptr) {
      slot.os->SetAttr(fd, slot.saved);
      slot.os->ClearModemBits(fd, lines);
      slot.os->Exclusive(fd, false);
      continue;
    }
    tcsetattr(fd, TCSANOW, &slot.saved);
    ioctl(fd, TIOCMBIC, &lines);
    ioctl(fd, TIOCNXCL);
  }
  g_restoring.store(false);
}

}  // namespace

void ExitGuardAddSerialDevice(int fd, const termios& saved, SerialOs* os) {
  if (fd < 0) return;
  if (!g_registered) {
    ExitGuardRegister(ExitGuardPart::kSerialDevices, {nullptr, RestoreSerialDevices, RestoreSerialDevices});
    g_registered = true;
  }
  ExitGuardRemoveSerialDevice(fd);
  for (SerialSlot& slot : g_serial) {
    if (slot.fd.load() >= 0) continue;
    slot.saved = saved;
    slot.os = os;
    slot.fd.store(fd);
    return;
  }
  // All slots taken: the device goes unguarded; no program opens so many.
}

void ExitGuardRemoveSerialDevice(int fd) {
  if (fd < 0) return;
  for (SerialSlot& slot : g_serial) {
    int expected = fd;
    slot.fd.compare_exchange_strong(expected, -1);
  }
}

void ExitGuardRestoreSerialDevices() { RestoreSerialDevices(); }

bool ExitGuardRestoring() { return g_restoring.load(); }

