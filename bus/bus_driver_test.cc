#include "bus/bus_driver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bus/bus_test_fixture.h"
#include "bus/frame_request.h"
#include "serial/serial_port.h"

namespace {

TEST(CalibrationWaitCountTest, Arithmetic) {
  struct Case {
    uint32_t n;
    uint32_t w;
  };
  const Case cases[] = {
      {0, 1},                  // a zero count becomes 1
      {16 * 130 - 1, 1},       // fewer than 16 x 130 iterations
      {16 * 260 - 1, 1},
      {16 * 260, 2},
      {274627, 132},           // five ticks at a microsecond a look
      {16 * 65535, 504},       // the last count of the product form
      {16 * 65536, 4 * 130},   // q = 3, r = 14860: rounded up
      {16 * 16892 * 5 + 16 * 254, 5 * 130},  // a remainder below 255 is dropped
      {16 * 16892 * 5 + 16 * 255, 6 * 130},
  };
  for (const Case& c : cases) EXPECT_EQ(CalibrationWaitCount(c.n), c.w) << c.n;
}

TEST(BusDriverTest, CalibrationWritesTheWaitCountIntoThePortWord) {
  BusFixture bus;
  bus.result = 0x1234;
  bus.port = 0x0101;
  BusRequest(bus.p, bus.result, bus.data, 0x8000, 0, kBusCmdCalibrate, bus.port);
  EXPECT_EQ(bus.data.workspace.wait_count, 132u);
  EXPECT_EQ(bus.port, 0x0084);
  EXPECT_EQ(bus.result, 0x1234);
  // Calibration counts timer ticks, not the UART.
  EXPECT_FALSE(SerialPortInUse(bus.p, 0));
  EXPECT_FALSE(SerialPortInUse(bus.p, 1));

  bus.port = 0xFFFF;
  BusRequest(bus.p, bus.result, bus.data, 0x8000, 0, kBusCmdCalibrate, bus.port);
  EXPECT_EQ(bus.port, 0x8084);
}

TEST(BusDriverTest, SlowTickReadsGiveAWaitCountOfOne) {
  BusFixture bus;
  // Five ticks in about 1370 reads: fewer than 16 x 130.
  bus.p.serial.ticks.read_cost_ns = 200000;
  bus.port = 0x8000;
  BusRequest(bus.p, bus.result, bus.data, 0x8000, 0, kBusCmdCalibrate, bus.port);
  EXPECT_EQ(bus.data.workspace.wait_count, 1u);
  EXPECT_EQ(bus.port, 0x8001);
}

TEST(BusDriverTest, PortWordBit15SelectsCom2) {
  BusFixture bus;
  bus.port = 0x8000;
  bus.Open();
  EXPECT_EQ(bus.Send(0x01, 0x01, 0x03, 0x08), kBusOk);
  EXPECT_EQ(bus.data.workspace.registers[kRegMsr], 0x2FE);
  EXPECT_EQ(bus.data.workspace.registers[kRegLcr], 0x2FB);
  EXPECT_FALSE(SerialPortInUse(bus.p, 0));
  EXPECT_EQ(bus.Repeater(1).counters.controls, 1);

  BusFixture com1;
  com1.port = 0x0101;
  com1.Open();
  EXPECT_EQ(com1.Send(0x01, 0x01, 0x03, 0x08), kBusOk);
  EXPECT_EQ(com1.data.workspace.registers[kRegMsr], 0x3FE);
  EXPECT_EQ(com1.data.workspace.registers[kRegThr], 0x3F8);
  EXPECT_FALSE(SerialPortInUse(com1.p, 1));
}

TEST(BusDriverTest, CloseRestoresWhatOpenChanged) {
  BusFixture bus;
  // As another program left the port: 300 baud, 7E1, some interrupts
  // enabled, OUT2 on.
  SerialLine& line = bus.p.serial.lines[0];
  line.uart.dll = 0x80;
  line.uart.dlm = 0x01;
  line.uart.lcr = 0x1A;
  line.uart.ier = 0x05;
  line.uart.mcr = 0x08;
  line.active = UartLineSettings(line.uart);
  const Uart& u = line.uart;
  bus.result = 0x5555;
  BusRequest(bus.p, bus.result, bus.data, 0x8000, 0, kBusCmdOpen, bus.port);
  EXPECT_EQ(bus.result, 0x5555);
  EXPECT_EQ(u.dll, 0x0C);
  EXPECT_EQ(u.dlm, 0x00);
  EXPECT_EQ(u.lcr, 0x03);
  EXPECT_EQ(u.ier, 0x00);
  EXPECT_EQ(u.mcr, 0x08);  // open leaves MCR alone

  EXPECT_EQ(bus.Send(0x01, 0x01, 0x03, 0x08), kBusOk);
  bus.result = 0x5555;
  BusRequest(bus.p, bus.result, bus.data, 0x8000, 0, kBusCmdClose, bus.port);
  EXPECT_EQ(bus.result, 0x5555);
  EXPECT_EQ(u.dll, 0x80);
  EXPECT_EQ(u.dlm, 0x01);
  EXPECT_EQ(u.lcr, 0x1A);
  EXPECT_EQ(u.ier, 0x05);
  EXPECT_EQ(u.mcr, 0x00);  // as the frame request left it
  std::vector<std::string> events = bus.Events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.front(), "OPEN 9600 8N1");
  EXPECT_EQ(events.back(), "CLOSE");
}

TEST(BusDriverTest, BadCommandEndsAtOnceWithoutTouchingTheUart) {
  BusFixture bus;
  for (int16_t command : {int16_t{0}, int16_t{13}, int16_t{-1}, int16_t{255}}) {
    bus.result = 0xAB00;
    BusRequest(bus.p, bus.result, bus.data, 0x2000, 0, BusCommand{command}, bus.port);
    EXPECT_EQ(bus.result, 0xAB06) << command;
  }
  EXPECT_FALSE(SerialPortInUse(bus.p, 0));
  EXPECT_FALSE(SerialPortInUse(bus.p, 1));
}

// Every request sets the fixed workspace fields afresh, whatever the caller
// left there.
TEST(BusDriverTest, EveryRequestRewritesTheFixedWorkspaceFields) {
  BusFixture bus;
  bus.data.workspace.check_table.fill(0xFF);
  bus.data.workspace.registers.fill(0);
  bus.data.workspace.settle_units = 200;
  bus.Open();
  EXPECT_EQ(bus.data.workspace.check_table, kCheckTable);
  EXPECT_EQ(bus.data.workspace.settle_units, kSettleUnits);
  EXPECT_EQ(bus.Send(0x00, 0x01, 0x05, 0x08), kBusOk);
  EXPECT_EQ(bus.data.workspace.frame[4], 0x37);
}

// The trace is the record a technician sends in after a fault: whatever ends
// the program next, every request finished so far is in the file, whole.
TEST(BusDriverTest, EveryFinishedRequestIsInTheTraceFileInWholeLines) {
  BusFixture bus;
  auto file = [&] {
    std::ifstream in(bus.trace_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  bus.Open();
  EXPECT_NE(file().find(" OPEN 9600 8N1\n"), std::string::npos);
  EXPECT_EQ(bus.Send(0x01, 0x01, 0x03, 0x08), kBusOk);
  std::string after_frame = file();
  EXPECT_EQ(after_frame.back(), '\n');
  EXPECT_NE(after_frame.find(" DTR 0\n"), std::string::npos);
  size_t tx = 0;
  for (size_t at = after_frame.find(" TX "); at != std::string::npos; at = after_frame.find(" TX ", at + 1)) ++tx;
  EXPECT_EQ(tx, 5u);
}

}  // namespace

namespace {

// From the line's open to its close the program keeps what the host grants
// (real-time priority, the CPUs' wake-up latency held), across every frame
// and the time between them; LATENCY = off asks for neither.
TEST(BusDriverTest, AnOpenLineHoldsTheLowLatencyUntilItIsClosed) {
  for (LatencyHold hold : {LatencyHold::kHold, LatencyHold::kOff}) {
    BusFixture bus;
    std::string dma = bus.dir + "/cpu_dma_latency";
    std::ofstream(dma).put('x');
    bus.p.host.latency = hold;
    bus.p.realtime.wanted = true;
    bus.p.realtime.memory_locked = true;  // only asking: a sanitizer build's memory is too much
    bus.p.realtime.dma_path = dma.c_str();
    const bool held = hold == LatencyHold::kHold;
    bus.Open();
    EXPECT_EQ(bus.p.realtime.dma == DmaLatency::kHeld, held);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bus.Send(0x01, 0x01, 0x03, 0x08), kBusOk);
      EXPECT_EQ(bus.p.realtime.dma == DmaLatency::kHeld, held) << i;
      EXPECT_EQ(bus.p.realtime.active, held && bus.p.realtime.granted.realtime) << i;
    }
    EXPECT_EQ(bus.p.realtime.granted.asked, held);
    bus.Close();
    EXPECT_EQ(bus.p.realtime.open_lines, 0);
    EXPECT_EQ(bus.p.realtime.dma_fd, -1);
    EXPECT_FALSE(bus.p.realtime.active);
  }
}

}  // namespace
