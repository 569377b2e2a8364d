// The virtual repeater as a serial line's backend. A program that offers
// "virtual" (and "virtual:KIND") in HOST.INI plugs it in with UseVirtualRepeater before the first
// bus request; tests and benchmarks reach the repeater behind a port with
// VirtualRepeaterOf.
#ifndef REPEATER_VIRTUAL_BACKEND_H_
#define REPEATER_VIRTUAL_BACKEND_H_

#include <memory>
#include <string>
#include <vector>

#include "serial/serial_port.h"
#include "serial/serial_backend.h"
#include "repeater/repeater_setup.h"
#include "repeater/virtual_settings.h"

std::unique_ptr<SerialBackend> MakeVirtualBackend(const VirtualSettings& settings,
                                                  const LineSettings& pc_line,
                                                  std::vector<std::string>& notices,
                                                  std::vector<std::string>& warnings);

// The backend of a "virtual" port, or of a "virtual:KIND" one: the serial
// device code over a model of that USB adapter (repeater/adapter_model.h).
// A unit ("#N") has its own memory file (platform/virtual_line_name.h).
// An unknown kind is named on the notice line and the port has nothing
// attached.
std::unique_ptr<SerialBackend> MakeVirtualLine(const VirtualLineRequest& request);

// Makes "virtual" and "virtual:KIND" ports of p virtual repeaters, and
// gives p.serial the repeater's HOST.INI keys and its description of a line
// (SerialPorts::virtual_keys, describe_virtual). A line made afterwards
// takes its settings from VirtualSettingsOf(p) with HOST.INI's VIRTUAL.*
// lines (p.host.other_settings) over them.
void UseVirtualRepeater(BusHost& p);

// The settings the repeater starts from in p before HOST.INI's lines, the
// defaults unless a test or benchmark changes them; made when missing.
VirtualSettings& VirtualSettingsOf(BusHost& p);

// The repeater behind a port whose backend is the virtual repeater, plain
// or behind a model adapter, or null. Makes the port's backend when there is
// none yet.
VirtualRepeater* VirtualRepeaterOf(BusHost& p, int port);

#endif  // REPEATER_VIRTUAL_BACKEND_H_
