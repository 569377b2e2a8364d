/*
 * Runs the named requests against a virtual repeater and checks the result word, the bytes in the
 * trace and the repeater's own state. The requests work on the test's own BusVariables, so their
 * outcome lands in bus.result and not in the fixture's result.
 */
#include "bus/bus_requests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/bus_test_fixture.h"

namespace {

struct BusRequestsTest : ::testing::Test {
  BusFixture f;
  Platform& p = f.p;
  // Bit 15 of 0x0101 is clear, which selects COM1.
  BusVariables bus{0, {}, 0x0101};
};

TEST_F(BusRequestsTest, OpenAndCloseZeroTheResultAndSetTheLineUpAndBack) {
  bus.result = 0x1234;
  BusOpen(p, bus);
  EXPECT_EQ(bus.result, 0);
  bus.result = 0x0505;
  BusClose(p, bus);
  EXPECT_EQ(bus.result, 0);
  std::vector<std::string> events = f.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], "OPEN 9600 8N1");
  EXPECT_EQ(events[1], "CLOSE");
}

TEST_F(BusRequestsTest, SendFrameSendsTheFourBytesAndTheirCheckUnchanged) {
  BusOpen(p, bus);
  bus.result = 0xFF07;  // zeroed whole, high byte included
  BusSendFrame(p, bus, 0x01, 0x01, 0x03, 0x08);
  EXPECT_EQ(bus.result, 0);
  // The fifth byte is the check byte, which the caller never passes in.
  EXPECT_EQ(f.Transmitted(), (std::vector<uint8_t>{0x01, 0x01, 0x03, 0x08, 0x08}));
  EXPECT_TRUE(f.Repeater().in_transfer);
  // Only the second byte differs from the start frame: 0x00 in place of 0x01 takes the repeater
  // out of the transfer.
  BusSendFrame(p, bus, 0x01, 0x00, 0x03, 0x08);
  EXPECT_FALSE(f.Repeater().in_transfer);
  BusClose(p, bus);
}

TEST_F(BusRequestsTest, ReadByteReturnsTheByteWithoutZeroingTheResultFirst) {
  f.Repeater().memory[0x2345] = 0xA7;
  BusOpen(p, bus);
  bus.result = 0x0100;  // the driver writes the low byte only
  EXPECT_EQ(BusReadByte(p, bus, 0x2345), 0xA7);
  EXPECT_EQ(bus.result, 0x0100);
  // The address goes out high byte first, so 0x2345 becomes 23 45.
  std::vector<uint8_t> frame = {0x23, 0x45, 0x00, 0x87};
  frame.push_back(FrameCheck(frame));
  EXPECT_EQ(f.Transmitted(), frame);
  BusClose(p, bus);
}

TEST_F(BusRequestsTest, AFailedReadLeavesDataByteZeroAsItWas) {
  f.Repeater().test.unanswered_read_address = 0x8002;
  BusOpen(p, bus);
  BusSendFrame(p, bus, 0x01, 0x01, 0x03, 0x08);
  // Right after the start frame data byte 0 is that frame's first byte.
  EXPECT_EQ(BusReadByte(p, bus, 0x8002), 0x01);
  EXPECT_EQ(bus.result, kBusNoReply);
  BusClose(p, bus);
}

TEST_F(BusRequestsTest, NothingAttachedFailsTheFrameWithNoEcho) {
  VirtualSettingsOf(p).power = false;
  BusOpen(p, bus);
  BusSendFrame(p, bus, 0x01, 0x01, 0x03, 0x08);
  EXPECT_EQ(bus.result, kBusNoEcho);
  BusClose(p, bus);
}

}  // namespace
