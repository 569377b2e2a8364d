// Codeplug transfers and frame requests over each modelled USB adapter: the
// serial device code running over the model on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bus/bus_test_fixture.h"
#include "bus/bus_report.h"
#include "bus/codeplug_transfer.h"
#include "bus/frame_request.h"
#include "repeater/adapter_model.h"
#include "repeater/repeater_memory.h"

namespace {

struct Recorder final : BusReport {
  void Notice(std::string_view text) override { notices.emplace_back(text); }
  void TransferFailed(int16_t code) override { failures.push_back(code); }
  std::vector<std::string> notices;
  std::vector<int16_t> failures;
};

// One program with COM1 "virtual:KIND" (plain "virtual" when costs is null).
struct Rig {
  explicit Rig(const AdapterModelCosts* costs, VirtualSettings settings = {}) {
    InitCodeplugBlocks(im, 0, kLastBlock, 0, kBlockSize - 1);
    VirtualSettingsOf(p) = settings;
    if (costs != nullptr) p.host.com[0] = "virtual:" + std::string(costs->name);
    bus.report = &report;
    f.report = &report;
  }
  bool Program() { return RunCodeplugTransfer(p, bus, im, TransferDirection::kProgram, version); }
  bool Read() { return RunCodeplugTransfer(p, bus, im, TransferDirection::kRead, version); }
  // The first `blocks` blocks of the repeater's codeplug.
  std::vector<uint8_t> RepeaterCodeplug(int blocks) {
    const std::vector<uint8_t>& m = f.Repeater().memory;
    return {m.begin() + kCodeplugBusAddress,
            m.begin() + kCodeplugBusAddress + blocks * kBlockSize};
  }
  std::vector<uint8_t> ImageBlocks(int blocks) const {
    return {im.bytes.begin(), im.bytes.begin() + blocks * kBlockSize};
  }
  // A codeplug of three modes whose every byte says where it is.
  void ThreeModeImage() {
    im.bytes[kModeCountByte] = 3;
    for (int b = 1; b <= 3; ++b) {
      for (int j = 0; j < kBlockSize; ++j) ImageByte(im, b, j) = static_cast<uint8_t>(b * 37 + j);
    }
  }

  BusFixture f;
  Platform& p = f.p;
  Recorder report;
  BusVariables bus{0, {}, 0x0101, nullptr};
  CodeplugImage im;
  ControllerVersion version;
};

std::vector<const AdapterModelCosts*> ModelsBut(std::initializer_list<AdapterModelKind> left_out) {
  std::vector<const AdapterModelCosts*> models;
  for (const AdapterModelCosts& c : AdapterModels()) {
    if (std::find(left_out.begin(), left_out.end(), c.kind) == left_out.end()) models.push_back(&c);
  }
  return models;
}

std::string Name(const AdapterModelCosts* c) { return std::string(c->name); }

TEST(AdapterTransferTest, EveryModelButTheSlowFtdiProgramsAndReadsByteForByte) {
  for (const AdapterModelCosts* c : ModelsBut({AdapterModelKind::kFtdi16ms})) {
    Rig r(c);
    ASSERT_TRUE(r.Program()) << Name(c);
    EXPECT_EQ(r.RepeaterCodeplug(2), r.ImageBlocks(2)) << Name(c);
    std::vector<uint8_t> programmed = r.ImageBlocks(2);
    InitCodeplugBlocks(r.im, 0, kLastBlock, 0, kBlockSize - 1);
    r.im.bytes[5] ^= 0xFF;  // something for the read to put right
    ASSERT_TRUE(r.Read()) << Name(c);
    EXPECT_EQ(r.ImageBlocks(2), programmed) << Name(c);

    r.ThreeModeImage();
    ASSERT_TRUE(r.Program()) << Name(c);
    EXPECT_EQ(r.RepeaterCodeplug(4), r.ImageBlocks(4)) << Name(c);
    programmed = r.ImageBlocks(4);
    InitCodeplugBlocks(r.im, 0, kLastBlock, 0, kBlockSize - 1);
    ASSERT_TRUE(r.Read()) << Name(c);
    EXPECT_EQ(r.ImageBlocks(4), programmed) << Name(c);
    EXPECT_EQ(r.version.major, kFactoryVersionMajor) << Name(c);
    EXPECT_TRUE(r.report.failures.empty()) << Name(c);
  }
}

// With its latency timer at 16 ms no echo comes back in time: the transfer
// fails as with nothing attached, and the notice says what to lower. Paced,
// the first frame's second byte already waits too long; whole, a frame
// goes through now and then when the tick comes soon enough, so the
// transfer gets further before it fails, and says so all the same.
TEST(AdapterTransferTest, AnFtdiAtItsDefaultLatencyEndsInNoEchoNamingTheLatencyTimer) {
  for (FrameForm form : {FrameForm::kPaced, FrameForm::kWhole}) {
    Rig r(&AdapterModelOf(AdapterModelKind::kFtdi16ms));
    r.p.host.frames = form;
    std::vector<uint8_t> before = r.RepeaterCodeplug(2);
    EXPECT_FALSE(r.Program());
    EXPECT_EQ(r.report.failures, (std::vector<int16_t>{kBusNoEcho}));
    if (form == FrameForm::kPaced) {
      EXPECT_EQ(r.RepeaterCodeplug(2), before);
    }
    EXPECT_EQ(r.report.notices,
              (std::vector<std::string>{
                  "COM1 latency timer 16 ms: echo 1 > /sys/class/tty/ttyUSB0/device/latency_timer"}));
  }
}

// The ideal adapter costs nothing, so the device code over it must do on
// the bus exactly what the plain virtual repeater sees, to the microsecond,
// in either form.
TEST(AdapterTransferTest, TheIdealAdapterGivesTheVirtualRepeatersTrace) {
  for (FrameForm form : {FrameForm::kPaced, FrameForm::kWhole}) {
    std::vector<std::vector<std::string>> traces;
    for (const AdapterModelCosts* c : {static_cast<const AdapterModelCosts*>(nullptr),
                                       &AdapterModelOf(AdapterModelKind::kIdeal)}) {
      Rig r(c);
      r.p.host.frames = form;
      r.ThreeModeImage();
      ASSERT_TRUE(r.Program());
      ASSERT_TRUE(r.Read());
      traces.push_back(r.f.Trace());
    }
    ASSERT_GT(traces[0].size(), 500u);
    EXPECT_EQ(traces[0], traces[1]);
  }
}

TEST(AdapterTransferTest, AStationHoldingTheLineAfterEveryWriteGivesNineOnEveryModelThatSeesIt) {
  VirtualSettings held;
  held.busy = VirtualBusy::kAfterWrite;
  // The slow FTDI sees the line too, but no frame of it gets through.
  for (const AdapterModelCosts* c :
       ModelsBut({AdapterModelKind::kCdcAcm, AdapterModelKind::kFtdi16ms})) {
    Rig r(c, held);
    r.f.Open();
    EXPECT_EQ(r.f.Request(kBusCmdWrite, 0x2010, 0), kBusBusyAfterWrite) << Name(c);
    EXPECT_EQ(r.f.Transmitted().size(), 9u * 5u) << Name(c);
  }
}

// A busy line that never comes free ends the wait with 7 about as soon as
// the 8250's 0x9FFF looks would, even where each look takes a millisecond.
TEST(AdapterTransferTest, AStuckBusyLineEndsInSevenWithinABoundedTime) {
  VirtualSettings stuck;
  stuck.busy = VirtualBusy::kStuck;
  for (const AdapterModelCosts* c : ModelsBut({AdapterModelKind::kCdcAcm})) {
    Rig r(c, stuck);
    r.f.Open();
    uint64_t start = r.f.Now();
    EXPECT_EQ(r.f.Send(0x01, 0x01, 0x03, 0x08), kBusBusyLocked) << Name(c);
    EXPECT_LE(r.f.Now() - start, kBusyWaitLimitUs + 2000) << Name(c);
    EXPECT_TRUE(r.f.Transmitted().empty()) << Name(c);
  }
}

}  // namespace

namespace {

std::vector<std::string> Headers(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> headers;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# ", 0) == 0) headers.push_back(line);
  }
  return headers;
}

// Each run that touches a port starts its part of the trace with a header:
// program, date and time, the port's device and what it turned out to be.
TEST(AdapterTransferTest, EachRunWritesAHeaderToTheTrace) {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("rpttrace-header-" + std::to_string(getpid()) + ".txt"))
                         .string();
  for (const char* program : {"rptprog", "rptalign"}) {
    Rig r(&AdapterModelOf(AdapterModelKind::kPl2303));
    r.p.host.trace_file = path;
    r.p.serial.program = program;
    ASSERT_TRUE(r.Program());
  }
  std::vector<std::string> headers = Headers(path);
  std::filesystem::remove(path);
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0],
            "# rptprog 2000-01-01 00:16:40 COM1 = virtual:pl2303 adapter pl2303 frames whole");
  EXPECT_EQ(headers[1],
            "# rptalign 2000-01-01 00:16:40 COM1 = virtual:pl2303 adapter pl2303 frames whole");
}

}  // namespace
