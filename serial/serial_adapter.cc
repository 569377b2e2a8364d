#include "serial/serial_adapter.h"

#include <array>

namespace {

// The hand-over of a byte between kernel and program: about 0.1 ms at the
// 99th percentile, measured over a pty on an idle machine; 0.5 ms leaves
// room for a loaded one. A USB adapter adds 1 ms each way.
constexpr uint32_t kHandOverUs = 500;
constexpr uint32_t kUsbEchoUs = 2000 + kHandOverUs / 2;

constexpr std::array<AdapterTraits, 7> kAdapters = {{
    {AdapterKind::kUnknown, "unknown", false, true, kHandOverUs},
    {AdapterKind::kUart, "8250", false, true, kHandOverUs},
    {AdapterKind::kFtdi, "ftdi", false, true, kUsbEchoUs},
    {AdapterKind::kCp210x, "cp210x", false, true, kUsbEchoUs},
    {AdapterKind::kPl2303, "pl2303", true, true, kUsbEchoUs},
    {AdapterKind::kCh341, "ch341", true, true, kUsbEchoUs},
    {AdapterKind::kCdcAcm, "cdc-acm", true, false, kUsbEchoUs},
}};

struct DriverName {
  std::string_view driver;
  AdapterKind kind;
};

constexpr std::array<DriverName, 8> kDrivers = {{
    {"serial8250", AdapterKind::kUart},
    {"serial", AdapterKind::kUart},
    {"ftdi_sio", AdapterKind::kFtdi},
    {"cp210x", AdapterKind::kCp210x},
    {"pl2303", AdapterKind::kPl2303},
    {"ch341-uart", AdapterKind::kCh341},
    {"ch341", AdapterKind::kCh341},
    {"cdc_acm", AdapterKind::kCdcAcm},
}};

}  // namespace

const AdapterTraits& AdapterTraitsOf(AdapterKind kind) {
  for (const AdapterTraits& a : kAdapters) {
    if (a.kind == kind) return a;
  }
  return kAdapters[0];
}

const AdapterTraits& AdapterOfDriver(std::string_view driver) {
  for (const DriverName& d : kDrivers) {
    if (d.driver == driver) return AdapterTraitsOf(d.kind);
  }
  return kAdapters[0];
}
