// The units of the fleet form: every device of --device, in the order
// given, then every line of --devices FILE. Each unit has its place in
// the list, {n}, and a word that may stand in a file name, {device}: a
// device path's last name with every byte other than a letter, a digit,
// "-", "_" or "." (and a leading ".") as "_" (/dev/ttyUSB0 -> ttyUSB0,
// /dev/serial/by-id/usb-FTDI_X-if00-port0 -> usb-FTDI_X-if00-port0; a last
// name that is a number alone goes with its folder's, /dev/pts/3 -> pts-3), and a
// virtual repeater's name with ":" and "#" as "-" (virtual:ftdi#3 ->
// virtual-ftdi-3).
#ifndef CTL_FLEET_UNITS_H_
#define CTL_FLEET_UNITS_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/ctl.h"

struct FleetUnit {
  int n = 0;             // 1, 2, ... in the order named
  std::string device;    // as named
  std::string named_by;  // "--device /dev/ttyUSB0", "units.txt line 3"
  std::string word;      // {device}
  // What makes two names one device: the path with its links resolved, or
  // for the virtual repeater its unit (the memory it keeps).
  std::string identity;
};

std::string DeviceWord(std::string_view device);
std::string UnitIdentity(const std::string& device);

// A list file's devices: one a line; blank lines, and "#" at the start of a
// line or after a blank to the line's end, are left out. False with why set
// ("units.txt: no such file", "units.txt line 4: ...").
bool ParseDeviceList(std::string_view list_name, std::string_view text, std::vector<FleetUnit>& out,
                     std::string& why);

// Whether a name holds {device} or {n}.
bool HasUnitPattern(std::string_view name);
// The name with {device} and {n} of the unit put in.
std::string UnitName(std::string_view pattern, const FleetUnit& unit);
std::vector<std::string> UnitNames(std::span<const std::string> patterns, const FleetUnit& unit);

// Every unit the options name, numbered, each a device rptctl can name:
// false after saying what is wrong (a list file that cannot be read, no
// device at all, one device named twice, two units whose {device} would be
// one word while a name uses it). Nothing has been started then.
bool FleetUnits(Ctl& ctl, std::vector<FleetUnit>& out);

#endif  // CTL_FLEET_UNITS_H_
