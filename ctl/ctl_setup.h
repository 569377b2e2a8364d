// What the folder sets up for a run, as rptprog would take it: the port word
// and data directory from INSTALL.DTA, the device behind the port from
// HOST.INI, each changed by the command line's --port and --device.
#ifndef CTL_CTL_SETUP_H_
#define CTL_CTL_SETUP_H_

#include <cstdint>
#include <string>

#include "ctl/ctl.h"

struct CtlSetup {
  bool install_found = false;
  std::string install_problem;  // why INSTALL.DTA could not be read in full
  uint16_t port_word = 0;
  int port = 0;                // 0 COM1, 1 COM2
  std::string device;          // what stands behind the port
  std::string data_directory;  // as INSTALL.DTA holds it
};

// Reads INSTALL.DTA alone (defaults when it is missing, as rptprog takes
// them): the port word, the port and the data directory.
void ReadInstallSetup(CtlSetup& setup);

// Reads INSTALL.DTA (defaults when it is missing, as rptprog takes them)
// and applies --port and --device, putting the device into ctl.host. False,
// after naming it, when --device is not something this build can use.
bool ResolveSetup(Ctl& ctl, CtlSetup& setup);

// "COM1", "COM2".
std::string PortName(int port);

// What is wrong with a serial device path before it is opened (opening a
// tty raises DTR, which claims the bus), by platform's check: missing, not
// a character device, or not permitted, on one line. Empty when it looks
// usable.
std::string DeviceProblemText(const std::string& path);
// The same, and on lines of their own ("\n  ...") what to do about it.
std::string DeviceProblemAdvice(const std::string& path);

bool IsVirtualDevice(const std::string& device);

#endif  // CTL_CTL_SETUP_H_
