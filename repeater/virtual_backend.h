// The virtual repeater as a serial line's backend. A program that offers
// "virtual" in HOST.INI plugs it in with UseVirtualRepeater before the first
// bus request; tests and benchmarks reach the repeater behind a port with
// VirtualRepeaterOf.
#ifndef REPEATER_VIRTUAL_BACKEND_H_
#define REPEATER_VIRTUAL_BACKEND_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/serial_backend.h"
#include "repeater/virtual_repeater.h"

std::unique_ptr<SerialBackend> MakeVirtualBackend(const VirtualSettings& settings,
                                                  const LineSettings& pc_line,
                                                  std::vector<std::string>& notices,
                                                  std::vector<std::string>& warnings);

// Makes "virtual" ports of p virtual repeaters.
void UseVirtualRepeater(Platform& p);

// The repeater behind a port whose backend is the virtual repeater, or null.
// Makes the port's backend when there is none yet.
VirtualRepeater* VirtualRepeaterOf(Platform& p, int port);

#endif  // REPEATER_VIRTUAL_BACKEND_H_
