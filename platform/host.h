// What the headless core takes of the host: the clock, HOST.INI's settings
// and the DOS-like files. One record per program run, filled by the
// program's main (or a test, with a virtual clock); the bus adds the serial
// ports to it (serial/serial_port.h), the full-screen programs the console.
#ifndef PLATFORM_HOST_H_
#define PLATFORM_HOST_H_

#include <cstdint>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/host_config.h"

struct Host {
  Clock* clock = nullptr;
  HostConfig host;
  FileSystem files;
};

inline uint64_t NowMicros(const Host& h) { return h.clock->NowMicros(); }

#endif  // PLATFORM_HOST_H_
