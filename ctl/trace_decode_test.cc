/*
 * Checks the trace decoder and the report made from it in two ways. Some tests feed it trace text
 * written out by hand, with every byte and time known. The others let the driver talk to the
 * virtual repeater through BusFixture, read back the trace file it left, and hold the decoded
 * frames against the codes the driver returned. TraceText and Decode carry that second path:
 * record, flush, read, decode, compare. Most checks rest on one rule: a request gives one frame,
 * however many attempts it took.
 */
#include "ctl/trace_decode.h"
#include "ctl/trace_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "bus/bus_requests.h"
#include "bus/bus_test_fixture.h"
#include "bus/frame_request.h"
#include "repeater/repeater_memory.h"
#include "repeater/virtual_backend.h"
#include "repeater/repeater_setup.h"

namespace {

using ::testing::HasSubstr;

// The flush comes first so that events still held in memory reach the file; this lets a test read
// the trace of a line that is still open.
std::string TraceText(BusFixture& bus) {
  FlushTrace(bus.p.serial.trace);
  std::ifstream in(bus.trace_path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A function that returns a value cannot use ASSERT, so a text that fails to decode is reported
// here with its line and message, and the test goes on with whatever t holds.
DecodedTrace Decode(const std::string& text) {
  DecodedTrace t;
  TraceDecodeProblem problem;
  EXPECT_TRUE(DecodeBusTrace(text, t, problem)) << problem.line << ": " << problem.message;
  return t;
}

TEST(TraceDecode, ParsesEveryKindOfLine) {
  BusTraceEvent e;
  ASSERT_TRUE(ParseTraceLine("0 OPEN 9600 8N1", e));
  EXPECT_EQ(e.kind, TraceEventKind::kOpen);
  EXPECT_EQ(e.baud, 9600u);
  EXPECT_EQ(e.framing, "8N1");
  ASSERT_TRUE(ParseTraceLine("1731 TX 3F", e));
  EXPECT_EQ(e.time_us, 1731u);
  EXPECT_EQ(e.kind, TraceEventKind::kTx);
  EXPECT_EQ(e.value, 0x3F);
  // A carriage return left at the end of the line, as in a file with DOS line ends, must not spoil
  // the event.
  ASSERT_TRUE(ParseTraceLine("14021 RI 0\r", e));
  EXPECT_EQ(e.kind, TraceEventKind::kRi);
  ASSERT_TRUE(ParseTraceLine("1731 TX 00 01 05 08 37", e));
  EXPECT_EQ(e.kind, TraceEventKind::kTx);
  EXPECT_EQ(e.bytes, (std::vector<uint8_t>{0x00, 0x01, 0x05, 0x08, 0x37}));
  ASSERT_TRUE(ParseTraceLine("9012 LATE 5210", e));
  EXPECT_EQ(e.kind, TraceEventKind::kLate);
  EXPECT_EQ(e.late_us, 5210u);
  ASSERT_TRUE(ParseTraceLine("9630 RESEND", e));
  EXPECT_EQ(e.kind, TraceEventKind::kResend);
  // Each of these breaks one rule: a time that is no number, a byte that is not exactly two hex
  // digits, a level above 1, an unknown word, a missing or surplus field, two bytes on an RX line,
  // or six on a TX line where kMaxTraceBurst allows five.
  for (const char* bad : {"", "x TX 00", "10 TX 0", "10 TX 000", "10 DTR 2", "10 BEEP",
                          "10 OPEN 9600", "10 CLOSE now", "10 RX GG", "10 RX 00 01",
                          "10 TX 00 01 02 03 04 05", "10 TX 00 0G", "10 LATE", "10 LATE x",
                          "10 RESEND 1"}) {
    EXPECT_FALSE(ParseTraceLine(bad, e)) << bad;
  }
}

TEST(TraceDecode, ABadLineIsNamed) {
  DecodedTrace t;
  TraceDecodeProblem problem;
  // Lines are counted from 1, so the third line is named 3 although the two before it are good.
  EXPECT_FALSE(DecodeBusTrace("0 OPEN 9600 8N1\n1 DTR 1\nhello\n", t, problem));
  EXPECT_EQ(problem.line, 3);
  EXPECT_THAT(problem.message, HasSubstr("not a bus trace line: \"hello\""));
  // The line itself is well formed; it is refused because no OPEN came before it.
  EXPECT_FALSE(DecodeBusTrace("5 TX 00\n", t, problem));
  EXPECT_EQ(problem.line, 1);
  EXPECT_THAT(problem.message, HasSubstr("starts with OPEN"));
}

// Only the last line may be cut short, as a run killed mid-write leaves it;
// one without its newline that is a whole event still counts.
TEST(TraceDecode, ALastLineCutShortIsLeftOut) {
  const std::string head = "0 OPEN 9600 8N1\n10 DTR 1\n11 TX 01\n";
  // The cuts fall inside a byte, inside the event's word, after the bare time, and inside a second
  // byte that an RX line may not have.
  for (const char* cut : {"1053 RX 0", "1053 R", "105", "1053 RX 01 0"}) {
    DecodedTrace t;
    TraceDecodeProblem problem;
    ASSERT_TRUE(DecodeBusTrace(head + cut, t, problem)) << cut << ": " << problem.message;
    EXPECT_EQ(t.cut_line, 4) << cut;
    ASSERT_EQ(t.sessions.size(), 1u);
    ASSERT_EQ(t.sessions[0].frames.size(), 1u);
    // The echo is what was cut off, so the frame keeps the one byte that was sent.
    EXPECT_EQ(t.sessions[0].frames[0].bytes, std::vector<uint8_t>{0x01}) << cut;
  }
  DecodedTrace whole = Decode(head + "1053 RX 01");
  EXPECT_EQ(whole.cut_line, 0);
  EXPECT_EQ(Decode(head + "1053 RX 01\n").cut_line, 0);
  DecodedTrace t;
  TraceDecodeProblem problem;
  EXPECT_FALSE(DecodeBusTrace(head + "1053 RX 0\n1054 TX 01", t, problem))
      << "a bad line in the middle is still an error";
  EXPECT_EQ(problem.line, 4);
}

// Runs appended to one file each begin with a header line; it is no event.
TEST(TraceDecode, RunHeadersArePassedOver) {
  // The second run's times start again at 0, which must not be taken for a fault.
  DecodedTrace t;
  TraceDecodeProblem problem;
  EXPECT_TRUE(DecodeBusTrace("# rptprog 2026-12-24 05:00:00 COM1 = /dev/ttyUSB0 adapter ftdi\n"
                             "0 OPEN 9600 8N1\n9 CLOSE\n"
                             "# rptalign 2026-12-24 05:10:00 COM1 = virtual adapter virtual\n"
                             "0 OPEN 9600 8N1\n7 CLOSE\n",
                             t, problem))
      << problem.line << ": " << problem.message;
  EXPECT_EQ(t.sessions.size(), 2u);
}

// One fault and what the trace must show of it. The failures hold every failed attempt, so a frame
// that succeeds in the end has one attempt more than failures, and one that fails for good has as
// many of each.
struct FaultCase {
  const char* name;
  std::function<void(BusFixture&)> fault;
  std::function<uint16_t(BusFixture&)> request;
  int attempts;
  std::vector<int16_t> failures;
  int16_t result;
};

// GoogleTest finds this by its name and prints the case with it, in place of a dump of the
// struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// GoogleTest takes only letters, digits and underscores in these names, and each must be unique,
// so the names in the table below have no blanks.
std::string FaultCaseName(const ::testing::TestParamInfo<FaultCase>& info) {
  return info.param.name;
}

class TraceFault : public ::testing::TestWithParam<FaultCase> {};

// Each way an attempt can fail, made by the virtual repeater and seen by the
// driver, is seen the same way in the trace.
TEST_P(TraceFault, TheTraceTellsWhatTheDriverSaw) {
  const FaultCase& c = GetParam();
  for (FrameForm form : {FrameForm::kPaced, FrameForm::kWhole}) {
    // A new fixture for each form, so that each trace holds one session and a fault used up in the
    // first round is set again in the second.
    BusFixture bus;
    bus.p.host.frames = form;
    bus.Open();
    c.fault(bus);
    uint16_t code = c.request(bus);
    bus.Close();
    // The driver's own answer is settled first; if it is not the one expected, a comparison with
    // the trace would prove nothing.
    ASSERT_EQ(code, static_cast<uint16_t>(c.result));
    DecodedTrace t = Decode(TraceText(bus));
    ASSERT_EQ(t.sessions.size(), 1u);
    EXPECT_TRUE(t.sessions[0].closed);
    // 8N1 puts ten bits on the line for a character, and 10 / 9600 s is 1041.67 us, given as 1042.
    EXPECT_EQ(t.sessions[0].character_us, 1042u);
    EXPECT_EQ(t.sessions[0].frames_form, form == FrameForm::kWhole ? "whole" : "paced");
    ASSERT_EQ(t.sessions[0].frames.size(), 1u);
    const TraceFrame& f = t.sessions[0].frames[0];
    EXPECT_EQ(f.attempts, c.attempts);
    EXPECT_EQ(f.failures, c.failures);
    EXPECT_EQ(f.result, c.result);
    // The factor is 1 for a good result and 0 for a failed one, which drops the bound: a frame
    // that failed, as with the power off, may end sooner than a clean attempt would.
    EXPECT_GE(f.end_us - f.start_us, f.minimum_us * static_cast<uint64_t>(c.result == kBusOk));
  }
}

uint16_t ReadVersion(BusFixture& bus) { return bus.Read(kVersionMajorBusAddress); }
// The opcode 0x07 lacks the 0x80 bit, so TraceFrame::Reads is false for this frame.
uint16_t WriteByte(BusFixture& bus) { return bus.Send(0x20, 0x40, 0x5A, 0x07); }
std::vector<int16_t> Times(int n, int16_t code) {
  return std::vector<int16_t>(static_cast<size_t>(n), code);
}

// A fault set for one reply costs one more attempt. A lasting one runs until the driver gives up:
// after 5 attempts for a bad check, after 9 for no reply, a wrong echo or a busy line. With the
// power off there is no echo and no second attempt. Where the driver gives up, the last failure is
// also the result.
INSTANTIATE_TEST_SUITE_P(
    Faults, TraceFault,
    ::testing::Values(
        FaultCase{"CleanRead", [](BusFixture&) {}, ReadVersion, 1, {}, kBusOk},
        FaultCase{"CleanWrite", [](BusFixture&) {}, WriteByte, 1, {}, kBusOk},
        FaultCase{"WrongReplyCode",
                  [](BusFixture& b) { b.Repeater().test.wrong_code_replies = 1; },
                  ReadVersion,
                  2,
                  {kBusReplyCode},
                  kBusOk},
        FaultCase{"ReplyBrokenOff",
                  [](BusFixture& b) { b.Repeater().test.cut_replies = 1; },
                  ReadVersion,
                  2,
                  {kBusReplyIncomplete},
                  kBusOk},
        FaultCase{"BadCheckEveryTime", [](BusFixture& b) { b.Repeater().settings.bad_check = 1.0; },
                  ReadVersion, 5, Times(5, kBusReplyCheck), kBusReplyCheck},
        FaultCase{"NoReply", [](BusFixture& b) { b.Repeater().settings.drop = 1.0; }, ReadVersion,
                  9, Times(9, kBusNoReply), kBusNoReply},
        FaultCase{"EchoMismatch", [](BusFixture& b) { b.Repeater().settings.noise = 1.0; },
                  WriteByte, 9, Times(9, kBusEchoMismatch), kBusEchoMismatch},
        FaultCase{"BusyAfterWrite",
                  [](BusFixture& b) { b.Repeater().settings.busy = VirtualBusy::kAfterWrite; },
                  WriteByte, 9, Times(9, kBusBusyAfterWrite), kBusBusyAfterWrite},
        FaultCase{"PowerOff",
                  [](BusFixture& b) { b.Repeater().settings.power = false; },
                  ReadVersion,
                  1,
                  {kBusNoEcho},
                  kBusNoEcho}),
    FaultCaseName);

// A noisy line, as a technician meets it: the decoded frames agree one for
// one with what the driver returned, and the figures add up.
void StatsOfANoisyRun(FrameForm form);

TEST(TraceDecode, StatsOfANoisyRun) {
  for (FrameForm form : {FrameForm::kPaced, FrameForm::kWhole}) {
    // Names the form in any failure inside the helper. An ASSERT there leaves only the helper, so
    // the other form is still run.
    SCOPED_TRACE(form == FrameForm::kWhole ? "whole" : "paced");
    StatsOfANoisyRun(form);
  }
}

void StatsOfANoisyRun(FrameForm form) {
  BusFixture bus;
  bus.p.host.frames = form;
  VirtualSettingsOf(bus.p).noise = 0.01;
  VirtualSettingsOf(bus.p).bad_check = 0.03;
  // A fixed seed keeps the errors the same from run to run; the checks below need some retries and
  // bad checks to have happened.
  VirtualSettingsOf(bus.p).seed = 99;
  BusVariables v;
  v.port = 0x0101;
  BusRequest(bus.p, v.result, v.data, kBusLineAddress, 0, kBusCmdCalibrate, v.port);
  BusOpen(bus.p, v);
  std::vector<uint16_t> results;
  // This control frame and the one after the loops are neither reads nor writes, and make up the
  // two others in the figures.
  BusSendFrame(bus.p, v, 0x01, 0x01, 0x03, 0x08);
  results.push_back(v.result);
  for (int i = 0; i < 300; ++i) {
    v.result = 0;
    BusReadByte(bus.p, v, static_cast<uint16_t>(kCodeplugBusAddress + i));
    results.push_back(v.result);
  }
  // The address changes with i, so a retry, which repeats the same bytes, cannot be confused with
  // the next request. The data byte wraps: 86 * 3 is 258 and goes out as 2.
  for (int i = 0; i < 100; ++i) {
    BusSendFrame(bus.p, v, 0x20, static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), 0x07);
    results.push_back(v.result);
  }
  BusSendFrame(bus.p, v, 0x01, 0x00, 0x03, 0x08);
  results.push_back(v.result);
  BusClose(bus.p, v);

  DecodedTrace t = Decode(TraceText(bus));
  ASSERT_EQ(t.sessions.size(), 1u);
  const auto& frames = t.sessions[0].frames;
  // 1 + 300 + 100 + 1 requests make 402 frames; the retries must be gathered inside them. Checked
  // with ASSERT because the loop indexes both lists.
  ASSERT_EQ(frames.size(), results.size());
  int failed = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].result, results[i]) << "frame " << i;
    failed += results[i] != 0;
  }
  TraceStats s = TraceStatsOf(t);
  EXPECT_EQ(s.frames, 402);
  EXPECT_EQ(s.reads, 300);
  EXPECT_EQ(s.writes, 100);
  EXPECT_EQ(s.others, 2);
  EXPECT_EQ(s.failed_frames, failed);
  int retries = 0;
  for (const auto& [code, n] : s.retries_by_cause) retries += n;
  // Holds for failed frames too: five failed attempts count as one frame and four retries. No
  // attempt was repeated for a late byte here, or it would have to be added.
  EXPECT_EQ(s.attempts, s.frames + retries);
  EXPECT_GT(s.check_errors, 0);
  ASSERT_FALSE(s.retries_by_cause.empty());
  EXPECT_GT(s.frame_time_us, s.minimum_time_us);
  ASSERT_TRUE(s.slowest.has_value());
  EXPECT_GT(s.slowest->attempts, 1);

  std::string text = FormatTraceStats(s);
  EXPECT_THAT(text, HasSubstr("frames          402 (100 writes, 300 reads, 2 other)\n"));
  // The newline closes the number, so that 5 would not be found in 50.
  EXPECT_THAT(text, HasSubstr("check errors    " + std::to_string(s.check_errors) + "\n"));
  EXPECT_THAT(text, HasSubstr("bad check"));
  EXPECT_THAT(text, HasSubstr("slowest frame   "));
  std::string table = FormatTraceFrames(t);
  EXPECT_THAT(table, HasSubstr("01 01 03 08 08  control 03    ok"));
  EXPECT_THAT(table, HasSubstr("\n           retried: "));
  std::istringstream rows(table);
  // The lines set under a row are held to the 80 columns as well.
  for (std::string row; std::getline(rows, row);) EXPECT_LE(row.size(), 80u) << row;
  EXPECT_THAT(table, HasSubstr("line closed\n"));
  EXPECT_THAT(text, HasSubstr("resent frames   0\n"));
}

// Paced frames behind an adapter, with the process held up 5 ms every 50 ms:
// each frame sent again for a late byte is one frame of the decoded trace,
// and the count of them is the count of RESEND lines.
TEST(TraceDecode, AFrameSentAgainForALateByteIsOneFrame) {
  BusFixture bus;
  bus.p.host.com[0] = "virtual:ideal";
  bus.p.host.frames = FrameForm::kPaced;
  bus.Open();
  // The first pause comes 20 ms from now. Each lasts 5 ms, nearly five characters of 1042 us, so a
  // pause that falls inside a paced frame makes a byte late.
  bus.tp.clock.PauseEvery(bus.tp.clock.NowMicros() + 20000, 50000, 5000);
  std::vector<uint16_t> results;
  for (int i = 0; i < 200; ++i) {
    // Data and address both change with i, which keeps neighbouring frames distinct.
    bus.data.data[0] = static_cast<uint8_t>(i);
    results.push_back(bus.Request(kBusCmdWrite, static_cast<uint16_t>(0x2100 + i), 0));
  }
  bus.Close();
  std::string text = TraceText(bus);
  DecodedTrace t = Decode(text);
  ASSERT_EQ(t.sessions.size(), 1u);
  EXPECT_EQ(t.sessions[0].frames_form, "paced");
  ASSERT_EQ(t.sessions[0].frames.size(), results.size());
  int resend_lines = 0;
  // Counted in the raw text, so the expected figure does not depend on the decoder under test.
  for (size_t pos = text.find(" RESEND\n"); pos != std::string::npos;
       pos = text.find(" RESEND\n", pos + 1)) {
    ++resend_lines;
  }
  // Without enough resends the comparisons below would hold for a trace that shows nothing.
  ASSERT_GT(resend_lines, 3);
  TraceStats s = TraceStatsOf(t);
  EXPECT_EQ(s.resends, resend_lines);
  // No attempt failed in this run, so the resends alone account for the attempts beyond one for
  // each frame.
  EXPECT_EQ(s.attempts, s.frames + resend_lines);
  // A frame may have a late byte and still not be sent again, but not the other way round.
  EXPECT_GE(s.late_frames, s.resent_frames);
  EXPECT_THAT(FormatTraceStats(s),
              HasSubstr("resent frames   " + std::to_string(s.resent_frames) + " (of " +
                        std::to_string(s.late_frames) + " with a byte that went out late)\n"));
  EXPECT_THAT(FormatTraceFrames(t), HasSubstr("resent: a late byte"));
  for (uint16_t r : results) EXPECT_EQ(r, kBusOk);
}

// The header names the form; without one, the TX lines tell it.
TEST(TraceDecode, EachSessionNamesTheFormOfItsFrames) {
  // The first frame's echoes come 1042 us apart, from 1052 to 5220, and the release at 8388 ends
  // it well. The second session's frame gets no echo at all. The third has no TX line, so only its
  // header can tell that its frames are paced.
  DecodedTrace t = Decode(
      "# rptctl 2026-12-24 05:00:00 COM1 = /dev/ttyUSB0 adapter ftdi frames whole\n"
      "0 OPEN 9600 8N1\n10 DTR 1\n10 TX 01 01 03 08 08\n1052 RX 01\n2094 RX 01\n"
      "3136 RX 03\n4178 RX 08\n5220 RX 08\n8388 DTR 0\n9000 CLOSE\n"
      "0 OPEN 9600 8N1\n10 DTR 1\n10 TX 01 00 03 08 78\n9000 CLOSE\n"
      "# rptprog 2026-12-24 05:10:00 COM1 = virtual adapter virtual frames paced\n"
      "0 OPEN 9600 8N1\n7 CLOSE\n");
  ASSERT_EQ(t.sessions.size(), 3u);
  EXPECT_EQ(t.sessions[0].frames_form, "whole");
  ASSERT_EQ(t.sessions[0].frames.size(), 1u);
  EXPECT_EQ(t.sessions[0].frames[0].result, kBusOk);
  EXPECT_EQ(t.sessions[0].frames[0].bytes, (std::vector<uint8_t>{0x01, 0x01, 0x03, 0x08, 0x08}));
  EXPECT_EQ(t.sessions[1].frames_form, "whole");
  EXPECT_EQ(t.sessions[1].frames[0].result, kBusNoEcho);
  EXPECT_EQ(t.sessions[2].frames_form, "paced");
  EXPECT_THAT(FormatTraceFrames(t), HasSubstr("line opened at 9600 8N1, frames whole\n"));
}

// Each frame, the slowest too, is named by the trace line its first
// attempt began on: the claim of the line.
TEST(TraceDecode, AFrameKnowsTheLineItBeganOn) {
  BusFixture bus;
  bus.Open();
  bus.Read(kVersionMajorBusAddress);
  bus.Read(kVersionMinorBusAddress);
  bus.Close();
  const std::string text = TraceText(bus);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  DecodedTrace t = Decode(text);
  ASSERT_EQ(t.sessions.size(), 1u);
  ASSERT_EQ(t.sessions[0].frames.size(), 2u);
  int before = 0;
  for (const TraceFrame& f : t.sessions[0].frames) {
    // Frames stand in the order of the trace, so each must begin on a later line than the one
    // before.
    ASSERT_GT(f.line, before);
    ASSERT_LE(f.line, static_cast<int>(lines.size()));
    // The line number counts from 1, the vector from 0.
    EXPECT_THAT(lines[static_cast<size_t>(f.line - 1)], testing::EndsWith(" DTR 1"));
    before = f.line;
  }
  TraceStats s = TraceStatsOf(t);
  ASSERT_TRUE(s.slowest.has_value());
  EXPECT_THAT(FormatTraceStats(s), HasSubstr(", trace line " + std::to_string(s.slowest->line) + ":\n"));
  EXPECT_GT(s.slowest->line, 1);
}

TEST(TraceDecode, EachOpenOfTheLineIsASessionOfItsOwn) {
  BusFixture bus;
  bus.Open();
  bus.Read(kVersionMajorBusAddress);
  bus.Close();
  bus.Open();
  bus.Read(kVersionMinorBusAddress);
  bus.Read(kBlockCountBusAddress);
  // Decoded without a second Close, so the last session ends with the text and must still keep
  // both its frames.
  DecodedTrace t = Decode(TraceText(bus));
  ASSERT_EQ(t.sessions.size(), 2u);
  EXPECT_EQ(t.sessions[0].frames.size(), 1u);
  EXPECT_EQ(t.sessions[1].frames.size(), 2u);
  EXPECT_FALSE(t.sessions[1].closed);
  // Stops the test before an empty optional is read.
  ASSERT_TRUE(t.sessions[1].frames[1].reply_data.has_value());
  EXPECT_EQ(*t.sessions[1].frames[1].reply_data, kFactoryModeCount);
  EXPECT_THAT(FormatTraceFrames(t), HasSubstr("line not closed"));
}

}  // namespace
