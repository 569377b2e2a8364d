/*
 * Runs the simulated repeater on made-up microsecond timestamps, so every expected arrival is an
 * exact sum and no test waits. Most tests go the same way: SendFrame puts bytes on the bus,
 * TakeUntil drains what comes back to the PC, and the repeater's counters, memory and busy line
 * are then checked. Times passed in move forward within a run, and SendFrame's return value is the
 * base for the next step. The memory file tests use the same fixture with a temporary folder
 * added.
 */
#include "repeater/repeater_setup.h"
#include "tests/harness/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Ten bits, start and stop included, at 9600 baud take 1041.67 us, rounded up here to 1042.
constexpr uint64_t kChar = 1042;  // one character at 9600 baud 8N1

// The check byte, worked out bit by bit from the lowest bit, apart from the repeater's own code. A
// lone 0x01 gives 0x99. Running it over a frame with its check appended gives 0, because the last
// byte cancels the remainder.
uint8_t Check(const Bytes& bytes) {
  uint8_t c = 0;
  for (uint8_t b : bytes) {
    c ^= b;
    for (int i = 0; i < 8; ++i) c = (c & 1) ? static_cast<uint8_t>((c >> 1) ^ 0xCF) : c >> 1;
  }
  return c;
}

// One byte as the PC receives it. The defaulted comparison lets whole runs be compared with
// EXPECT_EQ, times included.
struct Arrival {
  uint64_t at;
  uint8_t value;
  bool operator==(const Arrival&) const = default;
};

struct VirtualRepeaterTest : ::testing::Test {
  VirtualRepeaterTest() { Init(VirtualSettings{}); }
  // Starts the repeater over on the same object. The notices are emptied first, so what a test
  // finds there comes from this start or later.
  void Init(const VirtualSettings& s) {
    notices.clear();
    InitVirtualRepeater(r, s, kBusLineSettings, notices);
  }
  // Sends a frame from t as the driver does, each byte on the echo of the
  // one before, and returns when its last echo arrived.
  uint64_t SendFrame(Bytes four, uint64_t t, bool claim = true) {
    // The frame is passed by value, so adding the fifth byte leaves the caller's list alone.
    four.push_back(Check(four));
    // With claim false DTR stays as the test left it, so a frame can follow earlier bytes under
    // the same claim.
    if (claim) RepeaterSetDtr(r, true);
    for (uint8_t b : four) {
      RepeaterTransmit(r, b, t);
      // The pace follows the PC's current line speed: five bytes from 0 end at 5210 at 9600 baud.
      t += CharacterTimeUs(r.pc_line);
    }
    return t;
  }
  // What reaches the PC up to t.
  std::vector<Arrival> TakeUntil(uint64_t t) {
    std::vector<Arrival> got;
    uint8_t b = 0;
    // With nothing waiting the next arrival is UINT64_MAX, which ends the loop for the finite
    // times used here.
    while (RepeaterNextArrival(r) <= t) {
      uint64_t at = RepeaterNextArrival(r);
      // A refused take ends the loop, which would otherwise ask for the same arrival again and
      // again.
      if (!RepeaterTakeByte(r, at, b)) break;
      got.push_back({at, b});
    }
    return got;
  }

  VirtualRepeater r;
  std::vector<std::string> notices;
};

TEST_F(VirtualRepeaterTest, EveryByteEchoesAfterOneCharacterTime) {
  RepeaterTransmit(r, 0x55, 1000);
  EXPECT_EQ(TakeUntil(10000), (std::vector<Arrival>{{1000 + kChar, 0x55}}));
  // At this slower setting ten bits take 4167 us, which is 2400 baud, and the echo must follow the
  // change.
  RepeaterSetLine(r, {0x30, 0x03}, LineEvent::kChange);
  RepeaterTransmit(r, 0xAA, 20000);
  EXPECT_EQ(TakeUntil(40000), (std::vector<Arrival>{{20000 + 4167, 0xAA}}));
}

TEST_F(VirtualRepeaterTest, ReadFrameGetsAFiveByteReplyAfterTheDelay) {
  uint64_t end = SendFrame({0x80, 0x02, 0x00, kReadOpcode}, 0);
  // The claim is dropped once the last echo is in, before the reply begins.
  RepeaterSetDtr(r, false);
  std::vector<Arrival> got = TakeUntil(end + 100000);
  ASSERT_EQ(got.size(), 10u);  // five echoes, five reply bytes
  Bytes reply;
  for (size_t i = 5; i < 10; ++i) {
    // The frame ends at 5210 and the default delay is 1 ms, so the reply starts at 6210. Its first
    // byte is complete one character later, at 7252, and its fifth at 11420.
    EXPECT_EQ(got[i].at, end + 1000 + (i - 4) * kChar);
    reply.push_back(got[i].value);
  }
  // The check is taken over the literal 2 and 7, so a change to either constant fails here.
  EXPECT_EQ(reply, (Bytes{0x80, 0x02, kFactoryVersionMajor, kReadReplyCode, Check({0x80, 0x02, 2, 7})}));
  EXPECT_EQ(Check(reply), 0);
  // The repeater holds the busy line while it talks, and only then.
  EXPECT_FALSE(RepeaterRing(r, end + 999));
  // The busy line is held from 6210 up to but not including 11420, and both edges are tested to
  // the microsecond.
  EXPECT_TRUE(RepeaterRing(r, end + 1000));
  EXPECT_TRUE(RepeaterRing(r, end + 1000 + 5 * kChar - 1));
  EXPECT_FALSE(RepeaterRing(r, end + 1000 + 5 * kChar));
}

TEST_F(VirtualRepeaterTest, WriteAndControlFrames) {
  uint64_t t = SendFrame({0x20, 0x40, 0x77, kWriteOpcode}, 0);
  // The first two bytes are the address, high byte first: 0x20 and 0x40 make 0x2040.
  EXPECT_EQ(r.memory[0x2040], 0x77);
  EXPECT_TRUE(r.memory_dirty);
  t = SendFrame({0x01, 0x01, 0x03, kControlOpcode}, t + 10000);
  // The second byte of this control frame switches the transfer: 0x01 begins it and 0x00 in the
  // next frame ends it.
  EXPECT_TRUE(r.in_transfer);
  t = SendFrame({0x01, 0x00, 0x03, kControlOpcode}, t + 10000);
  EXPECT_FALSE(r.in_transfer);
  SendFrame({0x03, 0x02, 0x03, kAlignmentOpcode}, t + 10000);
  EXPECT_EQ(r.counters.alignments, 1);
  EXPECT_EQ(r.last_alignment, (std::array<uint8_t, 4>{0x03, 0x02, 0x03, 0x5A}));
  // Write, both control frames and alignment all go into the one frame count.
  EXPECT_EQ(r.counters.frames, 4);
  EXPECT_EQ(r.counters.refused, 0);
}

TEST_F(VirtualRepeaterTest, FrameWithAWrongCheckIsIgnored) {
  RepeaterSetDtr(r, true);
  Bytes frame = {0x20, 0x03, 0x00, kReadOpcode};
  // One flipped bit makes the check wrong whatever its value was.
  frame.push_back(static_cast<uint8_t>(Check(frame) ^ 0x01));
  uint64_t t = 0;
  // The time is advanced inside the call, so the bytes go out at 1042, 2084 and so on up to 5210.
  for (uint8_t b : frame) RepeaterTransmit(r, b, t += kChar);
  EXPECT_EQ(TakeUntil(t + 100000).size(), 5u);  // the echoes alone
  EXPECT_EQ(r.counters.refused, 1);
  EXPECT_EQ(r.counters.reads, 0);
}

TEST_F(VirtualRepeaterTest, AtAnotherSpeedTheRepeaterHearsGarbage) {
  RepeaterSetLine(r, {0x30, 0x03}, LineEvent::kChange);
  // SendFrame paces itself by the PC's new speed, so the bytes follow each other without gaps and
  // only the speed differs.
  uint64_t end = SendFrame({0x20, 0x03, 0x00, kReadOpcode}, 0);
  std::vector<Arrival> got = TakeUntil(end + 100000);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].value, 0x20);  // the PC still reads its own echo right
  EXPECT_EQ(r.counters.reads, 0);
  // The five bytes still count as a frame although no read comes of them.
  EXPECT_EQ(r.counters.frames, 1);
}

TEST_F(VirtualRepeaterTest, AGapOrAClaimStartsANewFrame) {
  RepeaterSetDtr(r, true);
  RepeaterTransmit(r, 0x20, 0);  // a frame given up after one byte
  // The 10420 us since the stray byte is more than two character times, and without a new claim
  // the gap alone must start the frame.
  uint64_t end = SendFrame({0x20, 0x50, 0x01, kWriteOpcode}, 10 * kChar, false);
  EXPECT_EQ(r.memory[0x2050], 0x01);
  RepeaterTransmit(r, 0x20, end + 1000);
  // The next byte follows just one character time after the stray one, too soon for a gap. Only
  // dropping and raising DTR separates them; otherwise the stray 0x20 would be taken as the first
  // address byte.
  RepeaterSetDtr(r, false);
  SendFrame({0x20, 0x51, 0x02, kWriteOpcode}, end + 1000 + kChar);
  EXPECT_EQ(r.memory[0x2051], 0x02);
  EXPECT_EQ(r.counters.writes, 2);
}

// Two character times of quiet between two bytes still make one frame; one
// microsecond more and the bytes before the gap are given up, counted as a
// frame cut off.
TEST_F(VirtualRepeaterTest, MoreThanTwoCharacterTimesApartTheBytesAreTwoFrames) {
  for (uint64_t gap : {2 * kChar, 2 * kChar + 1}) {
    // Each pass needs fresh counters, or the write of the first would show in the second.
    Init(VirtualSettings{});
    const uint8_t before = r.memory[0x2060];
    // Inverting the old value makes sure that a write can be told from no write.
    const uint8_t value = static_cast<uint8_t>(before ^ 0xFF);
    Bytes frame = {0x20, 0x60, value, kWriteOpcode};
    frame.push_back(Check(frame));
    RepeaterSetDtr(r, true);
    uint64_t t = 0;
    for (size_t i = 0; i < frame.size(); ++i) {
      RepeaterTransmit(r, frame[i], t);
      // The extra time comes after the third byte's own character time, so the quiet on the line
      // is exactly gap: 2084 us, then 2085.
      t += kChar + (i == 2 ? gap : 0);  // the fourth byte goes out late
    }
    bool one_frame = gap == 2 * kChar;
    EXPECT_EQ(r.counters.writes, one_frame ? 1 : 0) << gap;
    // Only the three bytes before the gap count as broken. The two after it are still an
    // unfinished frame.
    EXPECT_EQ(r.counters.broken, one_frame ? 0 : 1) << gap;
    EXPECT_EQ(r.memory[0x2060], one_frame ? value : before) << gap;
  }
}

TEST_F(VirtualRepeaterTest, ANewFrameDropsAReplyNotYetBegun) {
  VirtualSettings s;
  // The long delay leaves room for the second frame, which starts 20 ms after the first ends,
  // before the first reply is due at 50 ms.
  s.reply_delay_ms = 50;
  Init(s);
  uint64_t end = SendFrame({0x20, 0x03, 0x00, kReadOpcode}, 0);
  end = SendFrame({0x20, 0x04, 0x00, kReadOpcode}, end + 20000);
  std::vector<Arrival> got = TakeUntil(end + 100000);
  ASSERT_EQ(got.size(), 15u);  // ten echoes and one reply
  EXPECT_EQ(got[10].at, end + 50000 + kChar);
  // The reply's second byte is the low address byte, so 0x04 shows that the second read was
  // answered, not the first.
  EXPECT_EQ(got[11].value, 0x04);
}

TEST_F(VirtualRepeaterTest, PowerOffMeansNoEchoAndAQuietLine) {
  VirtualSettings s;
  s.power = false;
  Init(s);
  SendFrame({0x20, 0x03, 0x00, kReadOpcode}, 0);
  // Without power not even the PC's own bytes come back, so no arrival is ever due.
  EXPECT_EQ(RepeaterNextArrival(r), UINT64_MAX);
  EXPECT_FALSE(RepeaterRing(r, 100));
}

TEST_F(VirtualRepeaterTest, BusyLineFaults) {
  VirtualSettings s;
  s.busy = VirtualBusy::kStuck;
  Init(s);
  EXPECT_TRUE(RepeaterRing(r, 0));
  // Still held after 1000 seconds with no frame sent, so the fault neither needs a trigger nor
  // runs out.
  EXPECT_TRUE(RepeaterRing(r, 1000000000));

  s.busy = VirtualBusy::kAfterWrite;
  Init(s);
  uint64_t end = SendFrame({0x20, 0x60, 0x01, kWriteOpcode}, 0);
  RepeaterSetDtr(r, false);
  EXPECT_TRUE(RepeaterRing(r, end));
  EXPECT_TRUE(RepeaterRing(r, end + kAfterWriteHoldUs - 1));
  // The hold runs from the last echo of the write and is over at exactly kAfterWriteHoldUs.
  EXPECT_FALSE(RepeaterRing(r, end + kAfterWriteHoldUs));
  // A read frame is answered, not followed by a hold.
  end = SendFrame({0x20, 0x03, 0x00, kReadOpcode}, end + kAfterWriteHoldUs);
  RepeaterSetDtr(r, false);
  // 500 us falls within the 1 ms reply delay, when the reply's own hold has not begun, so a hold
  // seen here could only be the fault's.
  EXPECT_FALSE(RepeaterRing(r, end + 500));
}

// The test fault that holds the line after one address's write only.
TEST_F(VirtualRepeaterTest, TheBusyLineIsHeldAfterAWriteOfOneAddressOnly) {
  Init(VirtualSettings{});
  r.test.busy_after_write_address = 0x2061;
  uint64_t end = SendFrame({0x20, 0x60, 0x01, kWriteOpcode}, 0);
  RepeaterSetDtr(r, false);
  // The busy setting is still kFree, so a write to the neighbouring address 0x2060 leaves the line
  // free.
  EXPECT_FALSE(RepeaterRing(r, end));
  end = SendFrame({0x20, 0x61, 0x01, kWriteOpcode}, end + 1000);
  RepeaterSetDtr(r, false);
  EXPECT_TRUE(RepeaterRing(r, end));
  EXPECT_FALSE(RepeaterRing(r, end + kAfterWriteHoldUs));
}

// The faults come from the seed alone: the same seed gives the same run.
TEST_F(VirtualRepeaterTest, FaultsRepeatWithTheirSeed) {
  auto run = [&](uint32_t seed) {
    VirtualSettings s;
    s.noise = 0.2;
    s.drop = 0.2;
    s.bad_check = 0.2;
    s.seed = seed;
    // Starting over also restarts the random sequence; without that the second run with seed 7
    // would differ from the first.
    Init(s);
    uint64_t t = 0;
    for (uint16_t a = 0; a < 30; ++a) {
      // A full reply takes 1000 + 5 x 1042 = 6210 us, so 20 ms between frames keeps a new frame
      // from cutting off the last reply.
      t = SendFrame({0x20, static_cast<uint8_t>(a), 0x00, kReadOpcode}, t) + 20000;
    }
    std::vector<Arrival> got = TakeUntil(t + 100000);
    return got;
  };
  std::vector<Arrival> first = run(7);
  EXPECT_EQ(run(7), first);
  EXPECT_NE(run(8), first);
  // Thirty reads, each with five echoes and five reply bytes when nothing is lost.
  size_t clean = 30 * 10;
  EXPECT_LT(first.size(), clean);  // some reply bytes were lost
}

TEST(FactoryMemoryTest, HoldsAValidCodeplugAndTheVersion) {
  std::vector<uint8_t> m = FactoryRepeaterMemory();
  ASSERT_EQ(m.size(), kRepeaterMemorySize);
  EXPECT_EQ(m[kBlockCountBusAddress], kFactoryModeCount);
  uint16_t sum = 0;
  // The sum covers the bytes of kFactoryModeCount + 1 blocks of 32, wraps at 16 bits and skips the
  // first two bytes, where it is itself stored high byte first.
  for (size_t i = 2; i < size_t{kFactoryModeCount + 1} * 32; ++i) sum = static_cast<uint16_t>(sum + m[kCodeplugBusAddress + i]);
  EXPECT_EQ(m[kCodeplugBusAddress] << 8 | m[kCodeplugBusAddress + 1], sum);
  EXPECT_EQ(std::string(m.begin() + kCodeplugBusAddress + 64, m.begin() + kCodeplugBusAddress + 72), "TALKARND");
  EXPECT_EQ(m[kVersionMajorBusAddress], 2);
  EXPECT_EQ(m[kVersionMinorBusAddress], 5);
  EXPECT_EQ(m[kAlignmentAddress + 2], kAlignmentTargets[2].factory);
}

// The base constructor has already started the repeater with default settings, without a memory
// file. A test must therefore call Init(settings) for the file to be used.
struct MemoryFileTest : VirtualRepeaterTest {
  MemoryFileTest() {
    settings.memory_file = dir + "/repeater.mem";
  }
  size_t FilesInDir() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
  }
  // Must stay above dir, which is initialised from its path.
  TempFolder folder{"rptmem"};
  std::string dir = folder.path;
  VirtualSettings settings;
};

TEST_F(MemoryFileTest, WrittenBackWhenTheLineClosesAfterAWrite) {
  Init(settings);
  EXPECT_TRUE(notices.empty());
  SendFrame({0x20, 0x05, 0x01, kReadOpcode}, 0);
  RepeaterSetLine(r, kBusLineSettings, LineEvent::kClose);
  // A read leaves the memory unchanged, so closing the line has nothing to save.
  EXPECT_FALSE(std::filesystem::exists(settings.memory_file));  // nothing written yet

  SendFrame({0x20, 0x05, 0x42, kWriteOpcode}, 100000);
  RepeaterSetLine(r, kBusLineSettings, LineEvent::kClose);
  ASSERT_TRUE(std::filesystem::exists(settings.memory_file));
  EXPECT_EQ(std::filesystem::file_size(settings.memory_file), kRepeaterMemorySize);
  EXPECT_EQ(FilesInDir(), 1u);  // no temporary file left behind
  EXPECT_EQ(r.counters.memory_saves, 1);

  // A second repeater given the same file shows that the saved bytes are read back, and that the
  // untouched ones were saved with them.
  VirtualRepeater next;
  InitVirtualRepeater(next, settings, kBusLineSettings, notices);
  EXPECT_EQ(next.memory[0x2005], 0x42);
  EXPECT_EQ(next.memory[kVersionMajorBusAddress], kFactoryVersionMajor);
}

TEST_F(MemoryFileTest, AFileOfAnotherSizeIsLeftAlone) {
  {
    // The inner block closes the stream, so all 18 bytes are on disk before Init looks at the
    // file.
    std::ofstream out(settings.memory_file, std::ios::binary);
    out << "not a memory image";
  }
  Init(settings);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "VIRTUAL.MEMORY = " + settings.memory_file +
                            ": not 65536 bytes, factory contents used");
  EXPECT_EQ(r.memory, FactoryRepeaterMemory());
  SendFrame({0x20, 0x05, 0x42, kWriteOpcode}, 0);
  RepeaterSetLine(r, kBusLineSettings, LineEvent::kClose);
  // Even with a write to save, the foreign file keeps its 18 bytes.
  EXPECT_EQ(std::filesystem::file_size(settings.memory_file), 18u);
}

TEST_F(MemoryFileTest, AFailedWriteIsNamed) {
  settings.memory_file = dir + "/missing/repeater.mem";
  Init(settings);
  SendFrame({0x20, 0x05, 0x42, kWriteOpcode}, 0);
  EXPECT_FALSE(SaveRepeaterMemory(r));
  // The missing file itself earned no notice at Init; the one here comes from the failed save.
  ASSERT_EQ(notices.size(), 1u);
  // Only the beginning is compared, and whatever follows "cannot write" is left open.
  EXPECT_EQ(notices[0].rfind("VIRTUAL.MEMORY = " + settings.memory_file + ": cannot write", 0), 0u);
}

TEST_F(MemoryFileTest, AFailedWriteIsTriedAgainAtTheNextSave) {
  settings.memory_file = dir + "/later/repeater.mem";
  Init(settings);
  SendFrame({0x20, 0x05, 0x42, kWriteOpcode}, 0);
  EXPECT_FALSE(SaveRepeaterMemory(r));
  std::filesystem::create_directory(dir + "/later");
  // No new write came in between, so the failed save must have kept the change marked as unsaved.
  EXPECT_TRUE(SaveRepeaterMemory(r));
  ASSERT_EQ(std::filesystem::file_size(settings.memory_file), 65536u);
  std::ifstream in(settings.memory_file, std::ios::binary);
  // The file is a plain image of the memory, so the address is also the file offset.
  in.seekg(0x2005);
  EXPECT_EQ(in.get(), 0x42);
  EXPECT_EQ(std::filesystem::status(settings.memory_file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

}  // namespace
