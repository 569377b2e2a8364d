// Whole and paced frames (HOST.INI FRAMES): a whole frame leaves in one
// write once the bus is claimed and its echoes are compared as they come;
// it must end in the same result, after the same attempts and busy-line
// steps, as the byte-by-byte machine. And with the process held up inside
// frames (the virtual clock's pauses), paced frames must send again every
// write that went out late, and whole frames must lose none.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bus/bus_report.h"
#include "bus/bus_test_fixture.h"
#include "bus/codeplug_transfer.h"
#include "bus/frame_request.h"
#include "repeater/adapter_model.h"
#include "repeater/repeater_alignment.h"

namespace {

constexpr uint64_t kUnit = kWaitUnitUs;
constexpr uint64_t kChar = 1042;

int Count(const std::vector<std::string>& events, std::string_view prefix) {
  return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const std::string& e) {
    return e.rfind(prefix, 0) == 0;
  }));
}

std::vector<std::string> EventsOf(const std::vector<std::string>& lines) {
  std::vector<std::string> events;
  for (const std::string& line : lines) events.push_back(line.substr(line.find(' ') + 1));
  return events;
}

// The trace without its writes, which are all the two forms differ in.
std::vector<std::string> WithoutWrites(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (line.find(" TX ") == std::string::npos) kept.push_back(line);
  }
  return kept;
}

TEST(FrameFormTest, AWholeFrameLeavesInOneWriteAndItsEchoesAreComparedAsTheyCome) {
  BusFixture f;
  f.p.host.frames = FrameForm::kWhole;
  f.Open();
  EXPECT_EQ(f.Send(0x01, 0x00, 0x03, 0x08), kBusOk);
  std::vector<std::string> lines = f.Trace();
  std::vector<std::string> events = f.Events();
  ASSERT_EQ(events, (std::vector<std::string>{"OPEN 9600 8N1", "DTR 1", "TX 01 00 03 08 78",
                                              "RX 01", "RX 00", "RX 03", "RX 08", "RX 78",
                                              "DTR 0"}))
      << ::testing::PrintToString(lines);
  auto time = [&](size_t i) { return std::stoull(lines[i]); };
  EXPECT_EQ(time(2), time(1));  // the whole frame goes out on the claim
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(time(3 + k) - time(2), (k + 1) * kChar) << k;
  EXPECT_EQ(time(8) - time(7), 24 * kUnit);
  EXPECT_FALSE(f.Repeater().in_transfer);  // it was the end frame
  EXPECT_EQ(f.Repeater().counters.controls, 1);
}

struct OutcomeCase {
  const char* name;
  std::function<void(BusFixture&)> set_up;
  std::function<uint16_t(BusFixture&)> request;
  uint16_t result;
  bool same_steps;  // every step but the writes at the same bus time
};

uint16_t WriteOne(BusFixture& f) {
  f.data.data[0] = 0x5A;
  return f.Request(kBusCmdWrite, 0x2010, 0);
}
uint16_t ReadOne(BusFixture& f) { return f.Read(0x2003); }

// Every ending of the byte-by-byte machine, in both forms: the same result
// after the same attempts, the same bytes heard by the repeater, and, but
// where a differing echo leaves the rest of a whole frame to be taken in
// first, every claim, release, look and echo at the same bus time.
TEST(FrameFormTest, EveryOutcomeIsTheSameInBothFormsAndSoIsEveryStepButTheWrites) {
  const std::vector<OutcomeCase> cases = {
      {"write", [](BusFixture&) {}, WriteOne, kBusOk, true},
      {"write of four", [](BusFixture&) {},
       [](BusFixture& f) { return f.Request(kBusCmdWrite, 0x2010, 3); }, kBusOk, true},
      {"slow write", [](BusFixture&) {},
       [](BusFixture& f) { return f.Request(kBusCmdSlowWrite, 0x2010, 0); }, kBusOk, true},
      {"read of three", [](BusFixture&) {}, [](BusFixture& f) { return f.Read(0x2020, 2); },
       kBusOk, true},
      {"nothing attached", [](BusFixture& f) { f.Repeater().settings.power = false; }, WriteOne,
       kBusNoEcho, true},
      {"busy line stuck", [](BusFixture& f) { f.Repeater().settings.busy = VirtualBusy::kStuck; },
       WriteOne, kBusBusyLocked, true},
      {"busy after every write",
       [](BusFixture& f) { f.Repeater().settings.busy = VirtualBusy::kAfterWrite; }, WriteOne,
       kBusBusyAfterWrite, true},
      {"no reply", [](BusFixture& f) { f.Repeater().settings.drop = 1.0; }, ReadOne, kBusNoReply,
       true},
      {"wrong reply code", [](BusFixture& f) { f.Repeater().test.wrong_code_replies = 100; },
       ReadOne, kBusReplyCode, true},
      {"broken reply", [](BusFixture& f) { f.Repeater().test.cut_replies = 100; }, ReadOne,
       kBusReplyIncomplete, true},
      {"bad check", [](BusFixture& f) { f.Repeater().settings.bad_check = 1.0; }, ReadOne,
       kBusReplyCheck, true},
      {"one wrong reply code", [](BusFixture& f) { f.Repeater().test.wrong_code_replies = 1; },
       ReadOne, kBusOk, true},
      {"echoes differ", [](BusFixture& f) { f.Repeater().settings.noise = 1.0; }, WriteOne,
       kBusEchoMismatch, false},
  };
  for (const OutcomeCase& c : cases) {
    std::vector<std::vector<std::string>> traces;
    std::vector<RepeaterCounters> counters;
    for (FrameForm form : {FrameForm::kPaced, FrameForm::kWhole}) {
      BusFixture f;
      f.p.host.frames = form;
      f.Open();
      c.set_up(f);
      EXPECT_EQ(c.request(f), c.result) << c.name;
      traces.push_back(f.Trace());
      counters.push_back(f.Repeater().counters);
    }
    EXPECT_EQ(Count(EventsOf(traces[0]), "DTR 1"), Count(EventsOf(traces[1]), "DTR 1")) << c.name;
    EXPECT_EQ(counters[0].writes, counters[1].writes) << c.name;
    EXPECT_EQ(counters[0].reads, counters[1].reads) << c.name;
    if (c.same_steps) {
      EXPECT_EQ(WithoutWrites(traces[0]), WithoutWrites(traces[1])) << c.name;
    }
  }
}

// An echo that differs in one byte only, at each place of the frame, in
// both forms: the request fails as echoes that differ, on every attempt,
// and one such frame alone is sent again and goes through.
TEST(FrameFormTest, AnEchoThatDiffersAtAnyOnePositionIsCaught) {
  for (FrameForm form : {FrameForm::kPaced, FrameForm::kWhole}) {
    for (int position = 0; position < 5; ++position) {
      SCOPED_TRACE(::testing::Message() << (form == FrameForm::kWhole ? "whole" : "paced")
                                        << " frame, echo " << position);
      BusFixture f;
      f.p.host.frames = form;
      f.Open();
      f.Repeater().test.flipped_echo_position = position;
      f.Repeater().test.flipped_echo_frames = 1000;
      EXPECT_EQ(WriteOne(f), kBusEchoMismatch);
      f.Repeater().test.flipped_echo_frames = 1;
      EXPECT_EQ(WriteOne(f), kBusOk);
      EXPECT_EQ(f.Repeater().test.flipped_echo_frames, 0);
    }
  }
}

// After an echo of a whole frame differs, the rest of the frame is still on
// its way back: every attempt takes in its own five echoes before the next
// claims the bus, so no attempt compares another's echoes.
TEST(FrameFormTest, AfterAWholeFramesEchoDiffersItsOtherEchoesAreTakenInFirst) {
  BusFixture f;
  f.p.host.frames = FrameForm::kWhole;
  VirtualSettingsOf(f.p).noise = 0.08;
  VirtualSettingsOf(f.p).seed = 7;
  f.Open();
  int mismatched = 0;
  for (uint16_t a = 0; a < 40; ++a) {
    f.data.data[0] = static_cast<uint8_t>(a);
    uint16_t result = f.Request(kBusCmdWrite, static_cast<uint16_t>(0x2100 + a), 0);
    EXPECT_TRUE(result == kBusOk || result == kBusEchoMismatch) << result;
  }
  std::vector<std::string> events = f.Events();
  int rx = -1;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i] == "DTR 1") {
      if (rx >= 0) {
        EXPECT_EQ(rx, 5) << "attempt before event " << i;
      }
      rx = 0;
    } else if (events[i].rfind("RX ", 0) == 0) {
      ++rx;
    } else if (events[i].rfind("TX ", 0) == 0 && i + 1 < events.size()) {
      std::string sent = events[i].substr(3);
      std::string echoed;
      for (size_t k = i + 1; k < events.size() && k <= i + 5; ++k) {
        if (events[k].rfind("RX ", 0) == 0) echoed += (echoed.empty() ? "" : " ") + events[k].substr(3);
      }
      if (echoed != sent) ++mismatched;
    }
  }
  EXPECT_GT(mismatched, 3);  // the noise did make echoes differ
}

// A pause of 5 ms every 50 ms, from the first frame on: the process held
// up between an echo and the next byte, as a stop signal or a busy host
// would hold it, behind an adapter model (on the host's time, as a device
// is).
struct PausedTransfer {
  PausedTransfer(FrameForm form, std::string_view kind) {
    InitCodeplugBlocks(im, 0, kLastBlock, 0, kBlockSize - 1);
    im.bytes[kModeCountByte] = 3;
    for (int b = 1; b <= 3; ++b) {
      for (int j = 0; j < kBlockSize; ++j) ImageByte(im, b, j) = static_cast<uint8_t>(b * 37 + j);
    }
    f.p.host.com[0] = "virtual:" + std::string(kind);
    f.p.host.frames = form;
    f.tp.clock.PauseEvery(f.tp.clock.NowMicros() + 50000, 50000, 5000);
  }
  bool Program() { return RunCodeplugTransfer(f.p, bus, im, TransferDirection::kProgram, version); }
  // Bytes of the repeater's first four blocks other than the image's.
  int WrongBytes() {
    const std::vector<uint8_t>& m = f.Repeater().memory;
    int wrong = 0;
    for (int i = 0; i < 4 * kBlockSize; ++i) {
      if (m[kCodeplugBusAddress + static_cast<size_t>(i)] != im.bytes[static_cast<size_t>(i)]) ++wrong;
    }
    return wrong;
  }

  BusFixture f;
  BusVariables bus{0, {}, 0x0101, nullptr};
  CodeplugImage im;
  ControllerVersion version;
};

// Paced behind the ideal adapter, where nothing but the pauses delays a
// byte: the pauses cut frames apart at the repeater, each cut write or
// control frame is sent again, and the repeater ends up holding every byte.
// (Behind a USB model paced bytes are also delayed by the adapter, which
// the driver cannot see; bench_frame_stall shows what that costs.)
TEST(FrameFormTest, PausedInsideFramesPacedSendsEveryLateFrameAgain) {
  PausedTransfer paced(FrameForm::kPaced, "ideal");
  ASSERT_TRUE(paced.Program());
  std::vector<std::string> events = paced.f.Events();
  EXPECT_GT(paced.f.tp.clock.PausesTaken(), 20);
  const RepeaterCounters& c = paced.f.Repeater().counters;
  EXPECT_GT(c.broken, 5);
  // Every frame cut apart was late; every late write or control frame was
  // sent again, and each time that was seen.
  EXPECT_GE(Count(events, "RESEND"), c.broken);
  EXPECT_GE(Count(events, "LATE "), Count(events, "RESEND"));
  EXPECT_GE(c.writes, 4 * kBlockSize);
  EXPECT_EQ(paced.WrongBytes(), 0);
}

// Whole frames, on the same pauses, behind the ideal adapter and the FTDI
// model: a pause can hold up the wait for an echo but never come between two
// bytes of a frame, so nothing is cut apart and nothing goes again.
TEST(FrameFormTest, PausedInsideFramesWholeFramesLoseNoWrite) {
  for (std::string_view kind : {"ideal", "ftdi"}) {
    PausedTransfer whole(FrameForm::kWhole, kind);
    ASSERT_TRUE(whole.Program()) << kind;
    std::vector<std::string> events = whole.f.Events();
    EXPECT_GT(whole.f.tp.clock.PausesTaken(), 20) << kind;
    EXPECT_EQ(whole.f.Repeater().counters.broken, 0) << kind;
    EXPECT_EQ(whole.f.Repeater().counters.writes, 4 * kBlockSize) << kind;
    EXPECT_EQ(Count(events, "LATE "), 0) << kind;
    EXPECT_EQ(Count(events, "RESEND"), 0) << kind;
    EXPECT_EQ(whole.WrongBytes(), 0) << kind;
  }
}

// An alignment step is applied each time the repeater hears it: one that
// went out late is not sent again, and the program is told.
TEST(FrameFormTest, ALateAlignmentStepIsNotSentAgainButNamed) {
  BusFixture f;
  f.p.host.com[0] = "virtual:ftdi";
  f.p.host.frames = FrameForm::kPaced;
  f.Open();
  TakeSerialNotices(f.p);
  // The first byte goes out about 3.6 ms after the request begins; its echo
  // comes a few milliseconds later, while the process is held up.
  f.tp.clock.PauseEvery(f.tp.clock.NowMicros() + 5000, 0, 5000);
  EXPECT_EQ(f.Send(0x03, kAlignStepStart, kAlignmentParameter, kAlignmentOpcode), kBusOk);
  std::vector<std::string> events = f.Events();
  EXPECT_EQ(f.tp.clock.PausesTaken(), 1);
  EXPECT_EQ(Count(events, "LATE "), 1);
  EXPECT_EQ(Count(events, "RESEND"), 0);
  EXPECT_EQ(Count(events, "DTR 1"), 1);
  EXPECT_EQ(f.Repeater().counters.alignments, 0);  // it was indeed lost
  EXPECT_EQ(TakeSerialNotices(f.p),
            (std::vector<std::string>{
                "COM1: a late alignment step may not have reached the repeater"}));
}

// The plain virtual repeater's bus runs on bus time, which a pause of the
// process does not break: its paced trace is the same with pauses as
// without, to the microsecond.
TEST(FrameFormTest, ThePlainVirtualRepeatersTraceIsTheSameWhetherTheProcessPausesOrNot) {
  std::vector<std::vector<std::string>> traces;
  for (bool pause : {false, true}) {
    BusFixture f;
    f.Open();
    if (pause) f.tp.clock.PauseEvery(f.tp.clock.NowMicros(), 20000, 5000);
    for (uint16_t a = 0; a < 30; ++a) {
      f.data.data[0] = static_cast<uint8_t>(a);
      EXPECT_EQ(f.Request(kBusCmdWrite, static_cast<uint16_t>(0x2100 + a), 0), kBusOk);
      EXPECT_EQ(f.Read(static_cast<uint16_t>(0x2100 + a)), kBusOk);
    }
    traces.push_back(f.Trace());
    if (pause) {
      EXPECT_GT(f.tp.clock.PausesTaken(), 10);
    }
  }
  EXPECT_EQ(traces[0], traces[1]);
}

}  // namespace
