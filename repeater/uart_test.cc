/*
 * Drives the emulated serial chip through its port addresses, with the virtual repeater at the
 * other end, and checks registers, received bytes, bus time and the trace. Each fixture test has
 * its own platform with both ports virtual, and a byte sent comes back as the bus echo. Waits and
 * some register reads move bus time, which the test clock may trail until a catch-up. The last
 * test uses no port and checks the line arithmetic alone.
 */
#include "serial/uart.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "serial/serial_port.h"
#include "repeater/virtual_backend.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/test_platform.h"

namespace {

struct UartTest : ::testing::Test {
  UartTest() {
    p.host.com = {"virtual", "virtual"};
    p.host.trace_file = dir + "/trace.txt";
  }

  // Sets the line to divisor and framing through the latch, as the driver does.
  void SetLine(uint16_t divisor, uint8_t framing) {
    // With the latch bit set, the data address and the next one take the divisor's low and high
    // bytes: 384 is 0x0180, so 0x80, then 0x01. The last write drops the latch, or later data
    // writes would change the divisor.
    PortOut(p, kCom1Lcr, kLcrDivisorLatch | framing);
    PortOut(p, kCom1Data, static_cast<uint8_t>(divisor & 0xFF));
    PortOut(p, kCom1Data + 1, static_cast<uint8_t>(divisor >> 8));
    PortOut(p, kCom1Lcr, framing);
  }
  std::vector<std::string> Trace() {
    FlushTrace(p.serial.trace);
    std::ifstream in(p.host.trace_file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("# ", 0) != 0) lines.push_back(line);  // not the run's header
    }
    return lines;
  }
  VirtualRepeater& R() { return *VirtualRepeaterOf(p, 0); }

  TestPlatform tp;
  Platform& p = tp.p;
  TempFolder folder{"rptuart"};
  std::string dir = folder.path;
};

TEST_F(UartTest, AddressesMapToTheTwoPorts) {
  EXPECT_EQ(PortIn(p, 0x3F7), 0xFF);
  EXPECT_EQ(PortIn(p, 0x300), 0xFF);
  PortOut(p, 0x2F0, 0x12);
  EXPECT_FALSE(SerialPortInUse(p, 0));
  EXPECT_FALSE(SerialPortInUse(p, 1));
  PortOut(p, 0x3FF, 0x5A);  // COM1's scratch register
  EXPECT_TRUE(SerialPortInUse(p, 0));
  EXPECT_FALSE(SerialPortInUse(p, 1));
  EXPECT_EQ(PortIn(p, 0x3FF), 0x5A);
  // COM2 does not see COM1's 0x5A, and a mere read is enough to put the port in use.
  EXPECT_EQ(PortIn(p, 0x2FF), 0x00);
  EXPECT_TRUE(SerialPortInUse(p, 1));
  EXPECT_EQ(PortIn(p, 0x3FA), kIirNonePending);
}

TEST_F(UartTest, DivisorLatchSharesTheDataAndIerAddresses) {
  PortOut(p, kCom1Base + kUartIer, 0xFF);
  EXPECT_EQ(PortIn(p, kCom1Base + kUartIer), 0x0F);  // four interrupt enables
  PortOut(p, kCom1Lcr, 0x83);
  EXPECT_EQ(PortIn(p, kCom1Data), 0x30);  // the BIOS's 2400 baud
  PortOut(p, kCom1Data, 0x0C);
  PortOut(p, kCom1Data + 1, 0x00);
  EXPECT_TRUE(R().to_pc.empty());  // latch writes send nothing
  // Dropping the latch puts divisor 0x000C, 9600 baud, in force. The interrupt enables still read
  // 0x0F although 0x00 went to their address meanwhile.
  PortOut(p, kCom1Lcr, 0x03);
  EXPECT_EQ(R().pc_line, kBusLineSettings);
  EXPECT_EQ(PortIn(p, kCom1Base + kUartIer), 0x0F);
  PortOut(p, kCom1Data, 0x41);
  ASSERT_EQ(R().to_pc.size(), 1u);
  EXPECT_EQ(R().to_pc.front().value, 0x41);
}

TEST_F(UartTest, PollEndsWhenTheByteArrivesAndPlainWaitsRunFull) {
  SetLine(12, 0x03);
  uint64_t sent = BusTimeUs(p);
  PortOut(p, kCom1Data, 0x99);
  EXPECT_EQ(PortIn(p, kCom1Lsr) & kLsrDataReady, 0);
  SerialWait(p, kCom1Lsr, 5000, true);
  // Ten bits at 9600 baud take 1041.67 us, rounded to 1042, so the poll ends well before its 5000
  // us limit.
  EXPECT_EQ(BusTimeUs(p) - sent, 1042u);
  // The virtual line lets the clock trail bus time by up to 1000 us, so the two are compared only
  // after this.
  SerialCatchUp(p);
  EXPECT_EQ(p.clock->NowMicros(), BusTimeUs(p));
  EXPECT_EQ(PortIn(p, kCom1Lsr) & kLsrDataReady, kLsrDataReady);
  SerialWait(p, kCom1Lsr, 5000, true);  // a byte is waiting: no wait at all
  EXPECT_EQ(BusTimeUs(p) - sent, 1042u);
  EXPECT_EQ(PortIn(p, kCom1Data), 0x99);
  EXPECT_EQ(PortIn(p, kCom1Lsr) & kLsrDataReady, 0);
  SerialWait(p, kCom1Lsr, 5000, false);
  EXPECT_EQ(BusTimeUs(p) - sent, 6042u);
}

TEST_F(UartTest, ASecondByteOverrunsTheFirst) {
  SetLine(12, 0x03);
  PortOut(p, kCom1Data, 0x11);
  // 1100 us outlasts the 1042 us of a character, so 0x11 has arrived and lies unread when 0x22
  // comes.
  SerialWait(p, kCom1Lsr, 1100, false);
  PortOut(p, kCom1Data, 0x22);
  SerialWait(p, kCom1Lsr, 1100, false);
  EXPECT_EQ(PortIn(p, kCom1Lsr) & (kLsrDataReady | kLsrOverrun), kLsrDataReady | kLsrOverrun);
  EXPECT_EQ(PortIn(p, kCom1Lsr) & kLsrOverrun, 0);  // cleared by the read
  EXPECT_EQ(PortIn(p, kCom1Data), 0x22);
}

TEST_F(UartTest, ModemStatusReadsTheBusyLineAndTakesAMicrosecond) {
  PortIn(p, kCom1Lsr);
  uint64_t before = BusTimeUs(p);
  EXPECT_EQ(PortIn(p, kCom1Msr) & kMsrRing, 0);
  EXPECT_EQ(BusTimeUs(p) - before, kMsrLookUs);
  PortOut(p, kCom1Mcr, kMcrDtr);
  EXPECT_EQ(PortIn(p, kCom1Msr) & kMsrRing, kMsrRing);  // our own DTR is on the line
  EXPECT_EQ(PortIn(p, kCom1Msr) & kMsrRing, kMsrRing);
  PortOut(p, kCom1Mcr, 0);
  EXPECT_EQ(PortIn(p, kCom1Msr) & kMsrRing, 0);
  std::vector<std::string> events;
  for (const std::string& line : Trace()) events.push_back(line.substr(line.find(' ') + 1));
  // The second look at the raised ring line adds no event, as only changes are traced.
  EXPECT_EQ(events, (std::vector<std::string>{"DTR 1", "RI 1", "DTR 0", "RI 0"}));
}

TEST_F(UartTest, TraceOpensAndClosesWithTheLine) {
  SetLine(12, 0x03);
  SerialWait(p, kCom1Lsr, 500, false);
  PortOut(p, kCom1Data, 0x3F);
  SerialWait(p, kCom1Lsr, 2000, true);
  PortIn(p, kCom1Data);
  SetLine(0x30, 0x03);  // back to what it was
  std::vector<std::string> lines = Trace();
  // Sent at 500, the byte arrives at 500 + 1042 = 1542; reading it and closing take no further bus
  // time.
  EXPECT_EQ(lines, (std::vector<std::string>{"0 OPEN 9600 8N1", "500 TX 3F", "1542 RX 3F",
                                             "1542 CLOSE"}));
  EXPECT_FALSE(p.serial.lines[0].open);
}

TEST_F(UartTest, OtherSettingsWhileOpenAreTracedAsOpen) {
  SetLine(12, 0x03);
  // 48 is also the idle line's divisor (0x30), so the framing alone keeps the line open here.
  SetLine(48, 0x1A);
  SetLine(0x30, 0x03);
  std::vector<std::string> events;
  for (const std::string& line : Trace()) events.push_back(line.substr(line.find(' ') + 1));
  EXPECT_EQ(events, (std::vector<std::string>{"OPEN 9600 8N1", "OPEN 2400 7E1", "CLOSE"}));
}

TEST_F(UartTest, BusTimeCatchesUpAfterAPause) {
  PortIn(p, kCom1Lsr);
  uint64_t t = BusTimeUs(p);
  // The virtual backend tolerates a lag of 20000 us: 5000 leaves bus time alone, while the later
  // 500000 brings it up to the clock.
  tp.clock.Advance(5000);  // within what the repeater makes good
  PortIn(p, kCom1Lsr);
  EXPECT_EQ(BusTimeUs(p), t);
  tp.clock.Advance(500000);
  PortIn(p, kCom1Lsr);
  EXPECT_EQ(BusTimeUs(p), p.clock->NowMicros());
}

TEST(LineSettingsTest, SpeedFramingAndCharacterTime) {
  struct Case {
    LineSettings s;
    uint32_t baud;
    const char* framing;
    uint32_t character_us;
  };
  // Character time comes from the divisor, not the rounded baud: 8M1 has 11 bits, and 11 * 65536 /
  // 115200 s is 6257778 us, where 2 baud would give 5500000.
  const Case cases[] = {
      {{12, 0x03}, 9600, "8N1", 1042},
      {{0x30, 0x03}, 2400, "8N1", 4167},
      {{48, 0x1A}, 2400, "7E1", 4167},
      {{1, 0x07}, 115200, "8N2", 95},
      {{384, 0x04}, 300, "5N1.5", 25000},
      {{0, 0x2B}, 2, "8M1", 6257778},  // divisor 0 counts as 65536
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineBaud(c.s), c.baud);
    EXPECT_EQ(LineFramingText(c.s), c.framing);
    EXPECT_EQ(CharacterTimeUs(c.s), c.character_us) << c.framing;
  }
}

}  // namespace
