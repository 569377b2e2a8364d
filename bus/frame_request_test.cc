/*
 * Runs frame requests against a virtual repeater and checks the result code, the data, the bytes
 * on the wire and the bus time they take. A test sets a fault on the repeater, sends a request
 * through the fixture, then reads the repeater's counters and memory, the trace or the workspace
 * left behind. Expected counts follow from the attempt limit of 10: the counter is raised before
 * it is tested, so nine attempts run at most. The noise and factory tests build their own fixture,
 * so that the noise test can set its faults before the port opens.
 */
#include "bus/frame_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus/bus_test_fixture.h"
#include "codeplug/codeplug_image.h"
#include "protocol/crc8.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kUnit = kWaitUnitUs;

struct FrameRequestTest : ::testing::Test {
  void SetUp() override { bus.Open(); }
  VirtualRepeater& R() { return bus.Repeater(); }
  BusFixture bus;
};

TEST_F(FrameRequestTest, StartFrameGoesOutWithItsCheckAndEndsFree) {
  EXPECT_EQ(bus.Send(0x01, 0x01, 0x03, 0x08), kBusOk);
  EXPECT_EQ(bus.Transmitted(), (Bytes{0x01, 0x01, 0x03, 0x08, 0x08}));
  EXPECT_TRUE(R().in_transfer);
  // MCR back at 0 shows that the request let go of the bus after the 24 quiet units that follow a
  // frame without a reply.
  EXPECT_EQ(bus.p.serial.lines[0].uart.mcr, 0);
}

// The trace of one command-9 frame: the claim, five bytes each followed by
// its echo one character time later, the release 24 units after the last.
TEST_F(FrameRequestTest, TraceOfOneFrame) {
  bus.Send(0x01, 0x00, 0x03, 0x08);
  std::vector<std::string> lines = bus.Trace();
  std::vector<std::string> events = bus.Events();
  // Open and claim make 2 events, five bytes with their echoes 10, and the release 1. The same
  // index fits both lists, so lines[i] gives the time of events[i].
  ASSERT_EQ(events.size(), 13u) << ::testing::PrintToString(lines);
  EXPECT_EQ(events[0], "OPEN 9600 8N1");
  EXPECT_EQ(events[1], "DTR 1");
  const char* tx[] = {"01", "00", "03", "08", "78"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(events[2 + 2 * i], std::string("TX ") + tx[i]);
    EXPECT_EQ(events[3 + 2 * i], std::string("RX ") + tx[i]);
  }
  EXPECT_EQ(events[12], "DTR 0");
  auto time = [&](size_t i) { return std::stoull(lines[i]); };
  // A character in 8N1 is 10 bits, and 10 / 9600 s rounds to 1042 microseconds.
  EXPECT_EQ(time(3) - time(2), 1042u);  // one character time at 9600 baud
  EXPECT_EQ(time(4), time(3));          // the next byte goes out on the echo
  // The settle wait comes before the claim, so byte 0 leaves at the very moment DTR rises.
  EXPECT_EQ(time(2) - time(1), 0u);
  EXPECT_EQ(time(12) - time(11), 24 * kUnit);
}

TEST_F(FrameRequestTest, FixedControlFramesAndTheirChecks) {
  struct Case {
    BusCommand command;
    Bytes wire;
  };
  const Case cases[] = {
      {kBusCmdControl05, {0x00, 0x01, 0x05, 0x08, 0x37}},
      {kBusCmdControl01, {0x00, 0x01, 0x01, 0x08, 0x0C}},
      {kBusCmdControl06, {0x00, 0x01, 0x06, 0x08, 0x8C}},
      {kBusCmdControl09, {0x00, 0x01, 0x09, 0x08, 0x7A}},
      {kBusCmdControl00, {0x00, 0x00, 0x00, 0x08, 0x15}},
  };
  Bytes expected;
  for (const Case& c : cases) {
    // Address 0x1234 and count 7 must have no effect: the frame bytes come from the command table,
    // and a command that does not use the count gets last index 0, so one frame goes out instead
    // of eight.
    EXPECT_EQ(bus.Request(c.command, 0x1234, 7), kBusOk) << static_cast<int>(c.command);
    expected.insert(expected.end(), c.wire.begin(), c.wire.end());
  }
  EXPECT_EQ(bus.Transmitted(), expected);
  EXPECT_EQ(R().counters.controls, 5);
}

TEST_F(FrameRequestTest, NothingAttachedEndsWithNoEchoAfterOneTimeout) {
  R().settings.power = false;
  // The two looks added to the expected time below are those at the busy line before and after the
  // settle wait; both must find it free before DTR is raised.
  uint64_t start = bus.Now();
  EXPECT_EQ(bus.Send(0x01, 0x01, 0x03, 0x08), kBusNoEcho);
  EXPECT_EQ(bus.Transmitted(), Bytes{0x01});
  // The settle wait, then 80 units for the echo; nothing more.
  EXPECT_EQ(bus.Now() - start, (12 + 80) * kUnit + 2 * kMsrLookUs);
  EXPECT_EQ(bus.p.serial.lines[0].uart.mcr, 0);
}

TEST_F(FrameRequestTest, StuckBusyLineEndsWithBusyLockedWithoutAByte) {
  R().settings.busy = VirtualBusy::kStuck;
  EXPECT_EQ(bus.Send(0x01, 0x01, 0x03, 0x08), kBusBusyLocked);
  EXPECT_TRUE(bus.Transmitted().empty());
  // The counter is raised before each look and ends the wait on reaching the limit, so the last
  // look taken is the one before it.
  EXPECT_EQ(bus.data.workspace.busy_poll_counter, kBusyPollLimit);
}

TEST_F(FrameRequestTest, BusyAfterEveryWriteGetsTheFrameNineTimes) {
  R().settings.busy = VirtualBusy::kAfterWrite;
  bus.data.data[0] = 0x5A;
  EXPECT_EQ(bus.Request(kBusCmdWrite, 0x2010, 0), kBusBusyAfterWrite);
  // The repeater hears and stores each write, but a busy line one unit after the release keeps the
  // byte from counting as done, so the same frame goes out on attempts 1 to 9.
  EXPECT_EQ(R().counters.writes, 9);
  EXPECT_EQ(R().memory[0x2010], 0x5A);
}

TEST_F(FrameRequestTest, UnansweredReadEndsWithNoReplyAfterNineAttempts) {
  R().settings.drop = 1.0;
  bus.data.data[0] = 0xEE;
  uint64_t start = bus.Now();
  EXPECT_EQ(bus.Read(0x2003), kBusNoReply);
  EXPECT_EQ(R().counters.reads, 9);
  EXPECT_EQ(bus.data.data[0], 0xEE);  // a failed read leaves the data alone
  EXPECT_GE(bus.Now() - start, 9 * 120 * kUnit);
}

TEST_F(FrameRequestTest, WrongReplyCodeIsRefusedAndTheFrameSentAgain) {
  R().test.wrong_code_replies = 1;
  EXPECT_EQ(bus.Read(0x2003), kBusOk);
  EXPECT_EQ(R().counters.reads, 2);
  EXPECT_EQ(bus.data.data[0], kFactoryModeCount);

  // More wrong replies than attempts, so no good one can arrive. This fault costs one attempt each
  // time, without the hold that follows a broken reply, hence nine further reads.
  R().test.wrong_code_replies = 100;
  EXPECT_EQ(bus.Read(0x2003), kBusReplyCode);
  EXPECT_EQ(R().counters.reads, 2 + 9);
}

TEST_F(FrameRequestTest, ReplyBrokenAfterTwoBytesHoldsTheBusAndCountsTwice) {
  R().test.cut_replies = 1;
  EXPECT_EQ(bus.Read(0x8002), kBusOk);
  EXPECT_EQ(bus.data.data[0], kFactoryVersionMajor);
  // The first attempt sets the counter to 1, the broken reply raises it to 2, and the good attempt
  // starts at 3.
  EXPECT_EQ(bus.data.workspace.attempt_counter, 3);
  EXPECT_EQ(R().counters.reads, 2);
  // Released on the first reply byte; 24 quiet units after the second the
  // PC holds the bus for 40 units, then claims it again.
  std::vector<std::string> lines = bus.Trace();
  // Positions of the DTR changes: 0 is the claim, 1 the release on the first reply byte, 2 and 3
  // the start and end of the hold, 4 the next claim.
  std::vector<size_t> dtr;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(" DTR ") != std::string::npos) dtr.push_back(i);
  }
  ASSERT_GE(dtr.size(), 5u);
  auto time = [&](size_t i) { return std::stoull(lines[i]); };
  EXPECT_NE(lines[dtr[1]].find("DTR 0"), std::string::npos);
  EXPECT_NE(lines[dtr[1] - 1].find(" RX 80"), std::string::npos);  // reply byte 0
  EXPECT_NE(lines[dtr[2]].find("DTR 1"), std::string::npos);
  // The line after the release is the second reply byte, and the byte time-out runs from there.
  EXPECT_EQ(time(dtr[2]) - time(dtr[1] + 1), 24 * kUnit);
  EXPECT_EQ(time(dtr[3]) - time(dtr[2]), 40 * kUnit);

  R().test.cut_replies = 100;
  EXPECT_EQ(bus.Read(0x8002), kBusReplyIncomplete);
  // Attempts start at counts 1, 3, 5, 7 and 9. The fifth broken reply makes it 10, and the next
  // raise to 11 ends the request.
  EXPECT_EQ(R().counters.reads, 2 + 5);
}

TEST_F(FrameRequestTest, ReplyWithWrongCheckIsRefusedLikeABrokenOne) {
  R().settings.bad_check = 1.0;
  bus.data.data[0] = 0xEE;
  EXPECT_EQ(bus.Read(0x2003), kBusReplyCheck);
  EXPECT_EQ(R().counters.reads, 5);
  // The reply byte is copied to the data only after the check and the reply code have passed.
  EXPECT_EQ(bus.data.data[0], 0xEE);
}

TEST_F(FrameRequestTest, EchoMismatchEndsTheAttemptAtOnce) {
  R().settings.noise = 1.0;
  EXPECT_EQ(bus.Send(0x01, 0x01, 0x03, 0x08), kBusEchoMismatch);
  // Byte 1 waits for a matching echo of byte 0, so it never goes out.
  EXPECT_EQ(bus.Transmitted(), Bytes(9, 0x01));  // byte 0 of each of nine attempts
}

TEST_F(FrameRequestTest, ReadWithCountThreeFillsFourDataBytes) {
  // Count is the last index and not a length: 3 reads bytes 0 to 3, and this marker shows that
  // byte 4 is left alone.
  bus.data.data[4] = 0xEE;
  EXPECT_EQ(bus.Read(kCodeplugBusAddress + 32, 3), kBusOk);
  EXPECT_EQ(Bytes(bus.data.data.begin(), bus.data.data.begin() + 5),
            (Bytes{'R', 'P', 'T', ' ', 0xEE}));
  EXPECT_EQ(R().counters.reads, 4);
}

TEST_F(FrameRequestTest, WriteWithCountWritesConsecutiveAddresses) {
  bus.data.data[0] = 0x11;
  bus.data.data[1] = 0x22;
  bus.data.data[2] = 0x33;
  EXPECT_EQ(bus.Request(kBusCmdWrite, 0x30FF, 2), kBusOk);
  EXPECT_EQ(R().memory[0x30FF], 0x11);
  EXPECT_EQ(R().memory[0x3100], 0x22);
  EXPECT_EQ(R().memory[0x3101], 0x33);
  Bytes tx = bus.Transmitted();
  ASSERT_EQ(tx.size(), 15u);
  // The second frame starts at wire byte 5. Stepping on from 0x30FF carries into the high address
  // byte, and the data byte is loaded anew for the new index.
  EXPECT_EQ(Bytes(tx.begin() + 5, tx.begin() + 9), (Bytes{0x31, 0x00, 0x22, 0x07}));
}

TEST_F(FrameRequestTest, SlowWriteWaitsSeventyEightUnitsBeforeTheClaim) {
  uint64_t start = bus.Now();
  bus.data.data[0] = 0x42;
  EXPECT_EQ(bus.Request(kBusCmdSlowWrite, 0x2040, 0), kBusOk);
  std::vector<std::string> lines = bus.Trace();
  uint64_t opened = bus.p.serial.lines[0].opened_at_us;
  for (const std::string& line : lines) {
    if (line.find("DTR 1") != std::string::npos) {
      // Trace times count from the opening of the port, so that time is added before comparing
      // with bus time. As in any claim, one look comes before the settle wait and one after.
      EXPECT_EQ(opened + std::stoull(line) - start, 78 * kUnit + kMsrLookUs * 2);
      break;
    }
  }
}

TEST_F(FrameRequestTest, SendFrameWithReplyBitTakesAnyReplyCode) {
  R().test.wrong_code_replies = 1;
  // The caller's frame has no expected reply code, so that comparison is skipped, while the reply
  // bit in the opcode still makes the request wait for an answer. The reply byte then replaces
  // data byte 0, where the frame's first byte was.
  EXPECT_EQ(bus.Send(0x80, 0x03, 0x00, 0x87), kBusOk);
  EXPECT_EQ(bus.data.data[0], kFactoryVersionMinor);
}

TEST_F(FrameRequestTest, ResultKeepsItsHighByte) {
  bus.result = 0xAB00;
  BusRequest(bus.p, bus.result, bus.data, 0x2003, 0, kBusCmdRead, bus.port);
  EXPECT_EQ(bus.result, 0xAB00);
  R().settings.power = false;
  BusRequest(bus.p, bus.result, bus.data, 0x2003, 0, kBusCmdRead, bus.port);
  // Only the low byte takes the result, here 8 for no echo.
  EXPECT_EQ(bus.result, 0xAB08);
}

// Noise and corrupted checks on a full codeplug, one read a byte: a request
// either brings the repeater's byte or fails with a code, never a wrong byte.
TEST(FrameRequestNoiseTest, NoWrongByteIsEverAccepted) {
  BusFixture bus;
  bus.p.host.trace_file.clear();
  VirtualSettingsOf(bus.p).noise = 0.05;
  VirtualSettingsOf(bus.p).bad_check = 0.05;
  VirtualSettingsOf(bus.p).seed = 20240611;
  VirtualRepeater& r = bus.Repeater();
  for (size_t i = 0; i < kCodeplugBusBytes; ++i) {
    // Neighbouring addresses differ by 37 or 38, and the shifted term keeps addresses 256 apart
    // from matching: i = 0 gives 0, i = 256 gives 8. A byte taken from a nearby address therefore
    // shows as wrong.
    r.memory[kCodeplugBusAddress + i] = static_cast<uint8_t>(i * 37 + (i >> 5));
  }
  r.memory[kBlockCountBusAddress] = 128;
  bus.Open();
  int failed = 0;
  int wrong = 0;
  std::array<int, 10> codes{};
  constexpr size_t kBytes = 129 * 32;
  static_assert(kBytes == 4128);
  for (size_t i = 0; i < kBytes; ++i) {
    // The complement differs from the expected byte in every bit, so a read that reports success
    // without storing counts as wrong, and a failed read that stores the right byte is noticed
    // too.
    uint8_t sentinel = static_cast<uint8_t>(~r.memory[kCodeplugBusAddress + i]);
    bus.data.data[0] = sentinel;
    uint16_t code = bus.Read(static_cast<uint16_t>(kCodeplugBusAddress + i));
    uint8_t got = bus.data.data[0];
    if (code == kBusOk) {
      if (got != r.memory[kCodeplugBusAddress + i]) ++wrong;
    } else {
      ++failed;
      // Guards the index into codes, which has room for results 0 to 9.
      ASSERT_LT(code, codes.size());
      ++codes[code];
      EXPECT_EQ(got, sentinel) << "a failed read changed the data at byte " << i;
    }
  }
  EXPECT_EQ(wrong, 0);
  // The faults did happen, and were caught as echo and check failures.
  EXPECT_GT(r.counters.refused, 100);
  // Repeated attempts absorb nearly all faults: fewer than 40 of 4128 reads, under one percent,
  // may run out of them.
  EXPECT_LT(failed, 40);
  EXPECT_EQ(codes[kBusNoEcho] + codes[kBusBusyLocked] + codes[kBusBadCommand], 0);
}

// The factory codeplug comes over the bus whole and passes the codeplug's
// own checks.
TEST(FrameRequestFactoryTest, FactoryCodeplugReadsBackValid) {
  BusFixture bus;
  bus.Open();
  CodeplugImage im;
  ASSERT_EQ(bus.Read(kBlockCountBusAddress), kBusOk);
  int n = bus.data.data[0];
  EXPECT_EQ(n, kFactoryModeCount);
  // The codeplug holds one block more than the mode count says, hence n + 1.
  for (int i = 0; i < (n + 1) * kBlockSize; ++i) {
    ASSERT_EQ(bus.Read(static_cast<uint16_t>(kCodeplugBusAddress + i)), kBusOk);
    im.bytes[static_cast<size_t>(i)] = bus.data.data[0];
  }
  EXPECT_TRUE(ChecksumMatches(im));
  EXPECT_FALSE(ApplyCodeplugLimits(im));
  // Count 1 reads two addresses, since the minor version follows directly after the major one.
  ASSERT_EQ(bus.Read(kVersionMajorBusAddress, 1), kBusOk);
  EXPECT_EQ(bus.data.data[0], kFactoryVersionMajor);
  EXPECT_EQ(bus.data.data[1], kFactoryVersionMinor);
}

}  // namespace
