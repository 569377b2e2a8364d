/*
 * Maps a kernel driver name, or an adapter kind, to a fixed row of traits. A driver name is first
 * turned into a kind through kDrivers, and the kind then selects the row in kAdapters, so several
 * driver names can share one row. Both lookups return references into constant tables that last as
 * long as the program.
 */
#include "platform/serial_adapter.h"

#include <array>

namespace {

// The kUnknown row must stay first, since both lookups fall back to kAdapters[0].
constexpr std::array<AdapterTraits, 7> kAdapters = {{
    {AdapterKind::kUnknown, "unknown", false, true},
    {AdapterKind::kUart, "8250", false, true},
    {AdapterKind::kFtdi, "ftdi", false, true},
    {AdapterKind::kCp210x, "cp210x", false, true},
    {AdapterKind::kPl2303, "pl2303", true, true},
    {AdapterKind::kCh341, "ch341", true, true},
    {AdapterKind::kCdcAcm, "cdc-acm", true, false},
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
