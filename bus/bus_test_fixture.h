// For the bus tests: a test platform whose COM1 and COM2 are virtual
// repeaters, the program's bus variables, and the bus trace in a scratch
// directory, read back as lines.
#ifndef BUS_BUS_TEST_FIXTURE_H_
#define BUS_BUS_TEST_FIXTURE_H_

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bus/bus_driver.h"
#include "serial/serial_port.h"
#include "repeater/virtual_backend.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/test_platform.h"

struct BusFixture {
  BusFixture() {
    trace_path = dir + "/trace.txt";
    p.host.com = {"virtual", "virtual"};
    p.host.trace_file = trace_path;
  }

  uint16_t Request(BusCommand command, uint16_t address = 0, uint16_t count = 0) {
    result = 0;
    BusRequest(p, result, data, address, count, command, port, report);
    return result;
  }
  uint16_t Open() { return Request(kBusCmdOpen, 0x8000); }
  uint16_t Close() { return Request(kBusCmdClose, 0x8000); }
  uint16_t Send(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    data.data[0] = b0;
    data.data[1] = b1;
    data.data[2] = b2;
    data.data[3] = b3;
    return Request(kBusCmdSendFrame, 0, 4);
  }
  uint16_t Read(uint16_t address, uint16_t count = 0) { return Request(kBusCmdRead, address, count); }

  VirtualRepeater& Repeater(int com = 0) { return *VirtualRepeaterOf(p, com); }
  uint64_t Now() const { return BusTimeUs(p); }

  // The trace so far, one entry a line.
  std::vector<std::string> Trace() {
    FlushTrace(p.serial.trace);
    std::ifstream in(trace_path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("# ", 0) != 0) lines.push_back(line);  // not the run's header
    }
    return lines;
  }
  // The events of the trace without their times.
  std::vector<std::string> Events() {
    std::vector<std::string> events;
    for (const std::string& line : Trace()) events.push_back(line.substr(line.find(' ') + 1));
    return events;
  }
  // The bytes written to THR, in order, a whole frame's "TX 01 01 03 08 08"
  // as five.
  std::vector<uint8_t> Transmitted() {
    std::vector<uint8_t> bytes;
    for (const std::string& e : Events()) {
      if (e.rfind("TX ", 0) != 0) continue;
      std::istringstream in(e.substr(3));
      for (std::string hex; in >> hex;) bytes.push_back(static_cast<uint8_t>(std::stoi(hex, nullptr, 16)));
    }
    return bytes;
  }

  TestPlatform tp;
  Platform& p = tp.p;
  uint16_t result = 0;
  BusData data;
  uint16_t port = 0x0101;
  BusReport* report = nullptr;
  TempFolder folder{"rptbus"};
  std::string dir = folder.path;
  std::string trace_path;
};

#endif  // BUS_BUS_TEST_FIXTURE_H_
