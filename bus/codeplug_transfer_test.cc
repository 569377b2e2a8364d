#include "bus/codeplug_transfer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bus/bus_driver.h"
#include "platform/clock.h"
#include "repeater/virtual_backend.h"
#include "tests/harness/temp_folder.h"

namespace {

// What the core told its program, in order.
struct Recorder final : BusReport {
  void Notice(std::string_view text) override { notices.emplace_back(text); }
  void LineRefused(std::string_view why) override { refusals.emplace_back(why); }
  void TransferBegins(TransferDirection d) override { begins.push_back(d); }
  void BlockDone(TransferDirection, int block, int blocks) override {
    done.emplace_back(block, blocks);
    waits_at_block.push_back(waits.size());
  }
  void Waiting() override { waits.push_back(clock != nullptr ? clock->NowMicros() : 0); }
  void TransferFailed(int16_t code) override { failures.push_back(code); }
  void ByteFailed(uint16_t address, int16_t code) override {
    failed_bytes.emplace_back(address, code);
  }
  bool StopRequested() override { return static_cast<int>(done.size()) == stop_after_blocks; }

  Clock* clock = nullptr;
  int stop_after_blocks = -1;
  std::vector<uint64_t> waits;  // when each Waiting came
  std::vector<size_t> waits_at_block;
  std::vector<std::pair<uint16_t, int16_t>> failed_bytes;
  std::vector<std::string> notices;
  std::vector<std::string> refusals;
  std::vector<TransferDirection> begins;
  std::vector<std::pair<int, int>> done;
  std::vector<int16_t> failures;
};

// A program with no Shell and no terminal: the bus host of a clock and the
// virtual repeater, the bus variables and a recording report.
struct Headless {
  Headless() {
    p.clock = &clock;
    p.host.com = {"virtual", "virtual"};
    UseVirtualRepeater(p);
    bus.port = 0x0101;
    bus.report = &report;
    report.clock = &clock;
    BusRequest(p, bus.result, bus.data, kBusLineAddress, 0, kBusCmdCalibrate, bus.port);
    InitCodeplugBlocks(im, 0, kLastBlock, 0, kBlockSize - 1);
  }
  VirtualRepeater& Repeater() { return *VirtualRepeaterOf(p, 0); }
  bool Transfer(TransferDirection d) { return RunCodeplugTransfer(p, bus, im, d, version); }

  VirtualClock clock{1'000'000'000};
  BusHost p;
  BusVariables bus;
  Recorder report;
  CodeplugImage im;
  ControllerVersion version;
};

std::vector<std::pair<int, int>> BlocksOf(int n) {
  std::vector<std::pair<int, int>> blocks;
  for (int b = 0; b < n; ++b) blocks.emplace_back(b, n);
  return blocks;
}

TEST(HeadlessTransfer, AWholeReadReportsBlocksZeroToNOfNPlusOne) {
  Headless h;
  const std::vector<uint8_t> memory = h.Repeater().memory;
  const int blocks = memory[kBlockCountBusAddress] + 1;
  ASSERT_EQ(blocks, 5);
  CodeplugImage before = h.im;
  ASSERT_TRUE(h.Transfer(TransferDirection::kRead));

  EXPECT_EQ(h.report.begins, std::vector<TransferDirection>{TransferDirection::kRead});
  EXPECT_EQ(h.report.done, BlocksOf(blocks));
  EXPECT_TRUE(h.report.failures.empty());
  EXPECT_TRUE(h.report.notices.empty());
  // Blocks 0 to N came from the repeater byte for byte, the rest stayed.
  for (size_t i = 0; i < kImageSize; ++i) {
    bool moved = i < size_t(blocks) * kBlockSize;
    uint8_t want = moved ? memory[kCodeplugBusAddress + i] : before.bytes[i];
    ASSERT_EQ(h.im.bytes[i], want) << i;
  }
  EXPECT_TRUE(ChecksumMatches(h.im));
  EXPECT_EQ(h.version.major, 2);
  EXPECT_EQ(h.version.minor, 5);
  // Two version bytes, the block count, then every byte of every block.
  EXPECT_EQ(h.Repeater().counters.reads, 3 + blocks * kBlockSize);
  EXPECT_EQ(h.Repeater().counters.writes, 0);
  EXPECT_FALSE(h.Repeater().in_transfer);  // the end frame came
}

// The core never draws: a program with a screen keeps it up to date from
// Waiting, which comes at every request's end and before every pause.
TEST(HeadlessTransfer, TheReportHearsOfEveryWaitOfTheBus) {
  Headless h;
  h.im.bytes[kModeCountByte] = 2;
  h.report.waits.clear();
  ASSERT_TRUE(h.Transfer(TransferDirection::kProgram));

  // Open, start frame, 32 frames a block, end frame, close.
  const size_t requests = 4 + 3 * kBlockSize;
  // The pauses after the start and end frames and before the blocks.
  EXPECT_GE(h.report.waits.size(), requests + 3);
  ASSERT_EQ(h.report.waits_at_block.size(), 3u);
  EXPECT_GE(h.report.waits_at_block[1] - h.report.waits_at_block[0], size_t{kBlockSize});
  // A pause of half a second follows the start frame: told before it began.
  bool told_before_pause = false;
  for (size_t i = 1; i < h.report.waits.size(); ++i) {
    if (h.report.waits[i] - h.report.waits[i - 1] >= 500'000) told_before_pause = true;
  }
  EXPECT_TRUE(told_before_pause);
}

TEST(HeadlessTransfer, AWholeProgramWritesEveryByteOfBlocksZeroToN) {
  Headless h;
  h.im.bytes[kModeCountByte] = 2;
  ImageByte(h.im, 1, 0) = 'X';
  ImageByte(h.im, 2, 9) = 1;
  ImageByte(h.im, 3, 0) = 'Z';  // beyond N: not sent
  const uint8_t beyond = h.Repeater().memory[kCodeplugBusAddress + 3 * kBlockSize];
  ASSERT_TRUE(h.Transfer(TransferDirection::kProgram));

  EXPECT_EQ(h.report.begins, std::vector<TransferDirection>{TransferDirection::kProgram});
  EXPECT_EQ(h.report.done, BlocksOf(3));
  EXPECT_TRUE(h.report.failures.empty());
  EXPECT_TRUE(ChecksumMatches(h.im));  // set before sending
  const std::vector<uint8_t>& m = h.Repeater().memory;
  for (size_t i = 0; i < size_t{3} * kBlockSize; ++i) {
    ASSERT_EQ(m[kCodeplugBusAddress + i], h.im.bytes[i]) << i;
  }
  EXPECT_EQ(m[kCodeplugBusAddress + 3 * kBlockSize], beyond);
  EXPECT_EQ(h.Repeater().counters.writes, 3 * kBlockSize);
  EXPECT_EQ(h.Repeater().counters.reads, 0);
  EXPECT_EQ(h.version.major, 0);  // programming leaves the version alone
}

TEST(HeadlessTransfer, AVerifyReadsBlocksZeroToNBackAndFindsNoDifference) {
  Headless h;
  h.im.bytes[kModeCountByte] = 2;
  ImageByte(h.im, 2, 9) = 1;
  ASSERT_TRUE(h.Transfer(TransferDirection::kProgram));
  h.report = Recorder{};
  const CodeplugImage programmed = h.im;
  VerifyOutcome v = VerifyCodeplug(h.p, h.bus, h.im);
  EXPECT_TRUE(v.complete);
  EXPECT_EQ(v.first_difference, -1);
  EXPECT_EQ(h.report.begins, std::vector<TransferDirection>{TransferDirection::kVerify});
  EXPECT_EQ(h.report.done, BlocksOf(3));
  EXPECT_EQ(h.Repeater().counters.reads, 3 * kBlockSize);
  EXPECT_EQ(h.im.bytes, programmed.bytes);
}

TEST(HeadlessTransfer, AVerifyNamesTheFirstBlockThatDiffers) {
  Headless h;
  h.im.bytes[kModeCountByte] = 3;
  // A cell of block 2 keeps its byte with one bit flipped; block 3 differs too.
  h.Repeater().test.corrupted_write_address = kCodeplugBusAddress + 2 * kBlockSize + 5;
  ASSERT_TRUE(h.Transfer(TransferDirection::kProgram));
  h.Repeater().memory[kCodeplugBusAddress + 3 * kBlockSize + 1] ^= 0xFF;
  VerifyOutcome v = VerifyCodeplug(h.p, h.bus, h.im);
  EXPECT_TRUE(v.complete);
  EXPECT_EQ(v.first_difference, 2);
  EXPECT_EQ(h.report.done.size(), 4u + 4u);  // every block is read back all the same
}

// One byte of the repeater's memory other than programmed, in the first
// block only or in the last only: the read-back finds that block.
TEST(HeadlessTransfer, AVerifyFindsADifferenceInTheFirstOrTheLastBlockAlone) {
  constexpr int kModes = 4;
  struct Case { int block, byte; } cases[] = {
      {0, 0}, {0, kBlockSize - 1}, {kModes, 0}, {kModes, kBlockSize - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "block " << c.block << " byte " << c.byte);
    Headless h;
    h.im.bytes[kModeCountByte] = kModes;
    SetChecksum(h.im);
    ASSERT_TRUE(h.Transfer(TransferDirection::kProgram));
    ASSERT_EQ(VerifyCodeplug(h.p, h.bus, h.im).first_difference, -1);
    h.Repeater().memory[kCodeplugBusAddress + c.block * kBlockSize + c.byte] ^= 0x01;
    VerifyOutcome v = VerifyCodeplug(h.p, h.bus, h.im);
    EXPECT_TRUE(v.complete);
    EXPECT_EQ(v.first_difference, c.block);
  }
}

TEST(HeadlessTransfer, AVerifyWhoseReadFailsIsNotComplete) {
  Headless h;
  ASSERT_TRUE(h.Transfer(TransferDirection::kProgram));
  VirtualSettingsOf(h.p).power = false;
  h.Repeater().settings.power = false;
  VerifyOutcome v = VerifyCodeplug(h.p, h.bus, h.im);
  EXPECT_FALSE(v.complete);
  EXPECT_EQ(v.first_difference, -1);
  EXPECT_EQ(h.report.failures, std::vector<int16_t>{kBusNoEcho});
}

TEST(HeadlessTransfer, AFailureIsReportedOnceAndKeepsTheImage) {
  for (TransferDirection d : {TransferDirection::kRead, TransferDirection::kProgram}) {
    Headless h;
    VirtualSettingsOf(h.p).power = false;
    h.version = {1, 2};
    CodeplugImage before = h.im;
    EXPECT_FALSE(h.Transfer(d));
    EXPECT_EQ(h.report.failures, std::vector<int16_t>{kBusNoEcho});
    EXPECT_TRUE(h.report.begins.empty());
    EXPECT_TRUE(h.report.done.empty());
    if (d == TransferDirection::kRead) {
      EXPECT_EQ(h.im.bytes, before.bytes);
      EXPECT_EQ(h.version.major, 0);
    }
  }
}

TEST(HeadlessTransfer, ACountBeyondTheImageIsRefusedBeforeTheLineOpens) {
  Headless h;
  h.im.bytes[kModeCountByte] = kLastBlock + 1;
  EXPECT_FALSE(h.Transfer(TransferDirection::kProgram));
  EXPECT_EQ(h.report.failures, std::vector<int16_t>{kBusDataChecksum});
  EXPECT_FALSE(SerialPortInUse(h.p, 0));
}

TEST(HeadlessTransfer, WithoutAReportNothingIsToldAndTheTransferStillRuns) {
  Headless h;
  h.bus.report = nullptr;
  EXPECT_TRUE(h.Transfer(TransferDirection::kRead));
  EXPECT_TRUE(h.report.done.empty());
}

TEST(HeadlessTransfer, ThePortsNoticesGoToTheReport) {
  Headless h;
  h.p.host.com[0] = "virtual:cdc-acm";
  EXPECT_TRUE(h.Transfer(TransferDirection::kRead));
  EXPECT_EQ(h.report.notices,
            std::vector<std::string>{"COM1 = virtual:cdc-acm: cdc-acm adapter, no collision detection"});
}

// A line that cannot be used is told as such and gets no frame at all: no
// start frame, no "no echo" after it, and the line is closed again.
TEST(HeadlessTransfer, ALineThatCannotBeUsedGetsNoFrameAndIsToldWhy) {
  for (TransferDirection d : {TransferDirection::kRead, TransferDirection::kProgram}) {
    Headless h;
    h.p.host.com[0] = "/nonexistent/ttyRPT";
    CodeplugImage before = h.im;
    EXPECT_FALSE(h.Transfer(d));
    EXPECT_EQ(h.report.refusals, std::vector<std::string>{"COM1 = /nonexistent/ttyRPT: no such device"});
    EXPECT_TRUE(h.report.failures.empty());
    EXPECT_TRUE(h.report.begins.empty());
    EXPECT_TRUE(h.report.notices.empty());
    EXPECT_FALSE(h.p.serial.lines[0].open);
    if (d == TransferDirection::kRead) {
      EXPECT_EQ(h.im.bytes, before.bytes);
    }
  }
}

// Two programs on one memory file: the second is refused while the first
// has its line open, and its repeater hears nothing; behind a modelled
// adapter as well, where the refusal comes from beyond the device.
TEST(HeadlessTransfer, AMemoryHeldByAnotherProgramIsARefusalNotABusFailure) {
  for (const char* line : {"virtual", "virtual:pl2303"}) {
    SCOPED_TRACE(line);
    TempFolder folder("rptheld");
    const std::string dir = folder.path;
    Headless holder;
    Headless second;
    for (Headless* h : {&holder, &second}) {
      h->p.host.com[0] = line;
      VirtualSettingsOf(h->p).memory_file = dir + "/repeater.mem";
    }
    ASSERT_TRUE(BusOpen(holder.p, holder.bus));
    EXPECT_FALSE(second.Transfer(TransferDirection::kProgram));
    ASSERT_EQ(second.report.refusals.size(), 1u);
    EXPECT_EQ(second.report.refusals[0].rfind("VIRTUAL.MEMORY = " + dir + "/repeater.mem: in use by ", 0),
              0u)
        << second.report.refusals[0];
    EXPECT_NE(second.report.refusals[0].find("(PID " + std::to_string(getpid()) + ")"),
              std::string::npos);
    EXPECT_TRUE(second.report.failures.empty());
    EXPECT_EQ(second.Repeater().counters.frames, 0);
    BusClose(holder.p, holder.bus);
    // Let go: the second program's next transfer goes through.
    second.report.refusals.clear();
    EXPECT_TRUE(second.Transfer(TransferDirection::kProgram));
    EXPECT_TRUE(second.report.refusals.empty());
  }
}

// A program may stop a transfer between two blocks: the end frame still
// goes out, the line is closed, and a read keeps the image it had.
TEST(HeadlessTransfer, AStopAskedForEndsTheTransferAfterTheBlock) {
  for (TransferDirection d : {TransferDirection::kRead, TransferDirection::kProgram}) {
    Headless h;
    h.report.stop_after_blocks = 2;
    h.im.bytes[kModeCountByte] = 4;
    CodeplugImage before = h.im;
    EXPECT_FALSE(h.Transfer(d));
    EXPECT_EQ(h.report.done.size(), 2u);
    EXPECT_TRUE(h.report.failures.empty());
    EXPECT_FALSE(h.Repeater().in_transfer);
    EXPECT_FALSE(h.p.serial.lines[0].open);
    if (d == TransferDirection::kRead) {
      EXPECT_EQ(h.im.bytes, before.bytes);
    }
  }
  // After the last block there is nothing left to stop.
  Headless h;
  h.report.stop_after_blocks = 5;
  h.im.bytes[kModeCountByte] = 4;
  EXPECT_TRUE(h.Transfer(TransferDirection::kProgram));
}

TEST(HeadlessTransfer, TheFirstFailedByteOfABlockIsNamed) {
  Headless h;
  h.Repeater().test.unanswered_read_address = kCodeplugBusAddress + 2 * kBlockSize + 5;
  EXPECT_FALSE(h.Transfer(TransferDirection::kRead));
  EXPECT_EQ(h.report.failed_bytes,
            (std::vector<std::pair<uint16_t, int16_t>>{{kCodeplugBusAddress + 69, kBusNoReply}}));
  EXPECT_EQ(h.report.failures, std::vector<int16_t>{kBusNoReply});
  EXPECT_EQ(h.report.done.back().first, 2);
}

}  // namespace
