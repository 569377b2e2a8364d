// The version of the repeater's controller, as a read of the codeplug last
// brought it in; rptprog's Program/Read page shows it.
#ifndef BUS_CONTROLLER_VERSION_H_
#define BUS_CONTROLLER_VERSION_H_

#include <cstdint>

// (0, 0) means unknown.
struct ControllerVersion {
  uint8_t major = 0;
  uint8_t minor = 0;
};

#endif  // BUS_CONTROLLER_VERSION_H_
