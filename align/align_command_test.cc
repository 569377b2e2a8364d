/*
 * Drives SendAlignCommand and AlignFrame against the virtual repeater and checks what came of each
 * action in four places: the bytes in the bus trace, the repeater's own counters, align_error, and
 * the screen and keyboard. The traffic is read back through Commands() and Events(). RunScript
 * gives false when the command was still waiting for a key as the scripted keys ran out, which is
 * how the tests tell a message that waits from one that was passed.
 */
#include "align/align_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "align/align_test_fixture.h"
#include "serial/serial_port.h"

namespace {

struct AlignCommandTest : AlignFixture, ::testing::Test {
  // The reference can be bound here because al belongs to the AlignFixture base, which is built
  // before this struct's own members.
  Aligner& a = *al;
};

// Every action with its frame and check byte, as the repeater must hear it.
struct ActionFrame {
  uint16_t action;
  Frame frame;
};
// The check bytes are written out, not computed, so an error in the program's own calculation
// shows up. Action 14 is 6 x 2 + 2: target byte 04, and start code 02 plus 0x10 gives 0x12.
// Numbers 5 and 11 are missing because a target uses five of its six numbers.
const ActionFrame kAllFrames[] = {
    {0, {0x03, 0x01, 0x03, 0x5A, 0x14}},  {1, {0x03, 0x00, 0x03, 0x5A, 0x64}},
    {2, {0x03, 0x02, 0x03, 0x5A, 0x84}},  {3, {0x03, 0x05, 0x03, 0x5A, 0x4B}},
    {4, {0x03, 0x04, 0x03, 0x5A, 0x3B}},  {6, {0x04, 0x01, 0x03, 0x5A, 0x97}},
    {7, {0x04, 0x00, 0x03, 0x5A, 0xE7}},  {8, {0x04, 0x02, 0x03, 0x5A, 0x07}},
    {9, {0x04, 0x05, 0x03, 0x5A, 0xC8}},  {10, {0x04, 0x04, 0x03, 0x5A, 0xB8}},
    {12, {0x04, 0x11, 0x03, 0x5A, 0x74}}, {13, {0x04, 0x10, 0x03, 0x5A, 0x04}},
    {14, {0x04, 0x12, 0x03, 0x5A, 0xE4}}, {15, {0x04, 0x15, 0x03, 0x5A, 0x2B}},
    {16, {0x04, 0x14, 0x03, 0x5A, 0x5B}},
};

TEST_F(AlignCommandTest, NumbersThatAreNoActionSendNothing) {
  // Both starting values are tried, so a rejected number that set the flag and one that cleared it
  // would each be caught.
  for (uint8_t before : {uint8_t{0}, uint8_t{1}}) {
    a.align_error = before;
    // 5, 11 and 17 are the unused sixth numbers of the three targets, 18 and 23 would belong to a
    // fourth target, and 0xFFFF is the largest value the parameter holds.
    for (int n : {5, 11, 17, 18, 23, 0xFFFF}) {
      SendAlignCommand(a, static_cast<uint16_t>(n));
      EXPECT_EQ(a.align_error, before) << n;
    }
  }
  EXPECT_TRUE(Events().empty());
  EXPECT_FALSE(SerialPortInUse(p, 0));
  EXPECT_EQ(p.screen.generation, 0u);  // no message either
}

TEST_F(AlignCommandTest, ActionsZeroAndFourteenAreEachOneFrameBetweenAnOpenAndAClose) {
  SendAlignCommand(a, 0);
  SendAlignCommand(a, 14);
  std::vector<TracedCommand> commands = Commands();
  ASSERT_EQ(commands.size(), 2u);
  // A CLOSE is credited to the latest OPEN, so the first entry is closed only if the line was let
  // go before the second action opened it again.
  for (const TracedCommand& c : commands) {
    EXPECT_TRUE(c.opened);
    EXPECT_TRUE(c.closed);
  }
  EXPECT_EQ(commands[0].sent, (Frame{0x03, 0x01, 0x03, 0x5A, 0x14}));
  EXPECT_EQ(commands[1].sent, (Frame{0x04, 0x12, 0x03, 0x5A, 0xE4}));
  EXPECT_EQ(Events().back(), "CLOSE");
  EXPECT_EQ(a.align_error, 0);
}

TEST_F(AlignCommandTest, AllFifteenFramesAsTheRepeaterHearsThem) {
  for (const ActionFrame& af : kAllFrames) SendAlignCommand(a, af.action);
  std::vector<TracedCommand> commands = Commands();
  // The count is settled first because the loop uses the command's index to look up kAllFrames.
  ASSERT_EQ(commands.size(), std::size(kAllFrames));
  for (size_t i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(commands[i].sent, kAllFrames[i].frame) << "action " << kAllFrames[i].action;
    EXPECT_TRUE(commands[i].closed);
    std::array<uint8_t, 4> four{};
    ASSERT_TRUE(AlignFrame(kAllFrames[i].action, four));
    // AlignFrame gives no check byte, so only the first four of the five bytes are compared.
    EXPECT_TRUE(std::equal(four.begin(), four.end(), kAllFrames[i].frame.begin()));
  }
  EXPECT_EQ(Repeater().counters.alignments, 15);
  EXPECT_EQ(Repeater().counters.refused, 0);
}

TEST_F(AlignCommandTest, SuccessLeavesTheFlagAsItWas) {
  // Set by hand, as if an earlier command had failed: a success must not wipe out that failure
  // before a screen has seen it.
  a.align_error = 1;
  SendAlignCommand(a, 2);
  EXPECT_EQ(a.align_error, 1);
  EXPECT_EQ(Repeater().alignment.target, 0);  // the repeater started the adjustment
}

TEST_F(AlignCommandTest, WithNoRepeaterTheFailureIsShownUntilAKey) {
  PowerOff();
  // No key is scripted, so the run stops inside the message and the screen can be read while the
  // failure still stands on it.
  EXPECT_FALSE(RunScript([&] { SendAlignCommand(a, 0); }));
  EXPECT_EQ(Text(p, 44, 5, 36), "Serial Bus Failure. Power fault.    ");
  EXPECT_TRUE(AttrBlinks(AttrAt(p, 44, 5)));
  EXPECT_EQ(Text(p, 44, 2, 36), "Press Any Key To Continue           ");
  EXPECT_EQ(a.align_error, 1);
}

TEST_F(AlignCommandTest, WithNoRepeaterTheKeyIsLeftAndTheLineClosed) {
  PowerOff();
  // Pressed before the command, so the message finds a key waiting and ends at once.
  tp.terminal.Press({F(3)});
  SendAlignCommand(a, 14);
  EXPECT_EQ(a.align_error, 1);
  // Only the alert line is blanked on return; the key line keeps its text until something else is
  // drawn there.
  EXPECT_EQ(Text(p, 44, 5, 36), std::string(36, ' '));
  EXPECT_EQ(Text(p, 44, 2, 36), "Press Any Key To Continue           ");
  // A function key takes two places in the buffer, the scan code in the second, so a size of 2 is
  // one whole key.
  ASSERT_EQ(p.keyboard.buffer.size(), 2u);  // F3, still unread
  EXPECT_EQ(p.keyboard.buffer[1], kScanF3);
  std::vector<TracedCommand> commands = Commands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_TRUE(commands[0].closed);
  EXPECT_EQ(Events().back(), "CLOSE");

  // The key still waiting, a second failure passes without a wait.
  SendAlignCommand(a, 13);
  EXPECT_EQ(Commands().size(), 2u);
  EXPECT_EQ(p.keyboard.buffer.size(), 2u);
}

TEST_F(AlignCommandTest, ABusyLineHeldForeverIsShownAsLocked) {
  // The busy line is never released, so the result is the locked one and the message names it in
  // place of the power fault.
  VirtualSettingsOf(p).busy = VirtualBusy::kStuck;
  EXPECT_FALSE(RunScript([&] { SendAlignCommand(a, 6); }));
  EXPECT_EQ(al->bus.result, kBusBusyLocked);
  EXPECT_EQ(Text(p, 44, 5, 36), "Serial Bus Failure. Busy line locked");
}

// The saved value cannot be kept in the repeater's memory file: the
// technician is told once the command is over, until a key.
TEST_F(AlignCommandTest, ASavedValueNotWrittenBackIsShownUntilAKey) {
  const std::string mem = dir + "/repeater.mem";
  // The size has to be right, or the notice about a wrong size would come instead of the one about
  // writing.
  std::ofstream(mem, std::ios::binary) << std::string(65536, '\0');
  ::chmod(mem.c_str(), 0444);
  VirtualSettingsOf(p).memory_file = mem;
  // Start and up are sent outside RunScript because neither has to wait for a key; the notice
  // belongs to the save alone.
  SendAlignCommand(a, 2);  // start
  SendAlignCommand(a, 0);  // up
  EXPECT_FALSE(RunScript([&] { SendAlignCommand(a, 3); }));  // save
  std::string row = Text(p, 1, 25, 80);
  // A long path loses its middle, not what comes before it.
  EXPECT_EQ(row.find("VIRTUAL.MEMORY = /tmp/"), 0u) << row;
  EXPECT_NE(row.find("..."), std::string::npos) << row;
  EXPECT_NE(row.find("repeater.mem: cannot write: read-only - press a key"), std::string::npos) << row;
  EXPECT_EQ(a.align_error, 0);  // the repeater took the command
  // The end of this run lets the file go, unwritten.
  CloseSerialPorts(p);
  EXPECT_EQ(TakeSerialWarnings(p).size(), 1u);

  TestPlatform t;
  t.p.host.com = {"virtual", "virtual"};
  VirtualSettingsOf(t.p).memory_file = mem;
  Aligner other(t.p);
  SendAlignCommand(other, 2);
  SendAlignCommand(other, 0);
  // Pressed only after start and up have gone out, so this key is there for the save's notice,
  // which then leaves the line blank.
  t.terminal.Press({Ch(' ')});
  EXPECT_TRUE(RunScript([&] { SendAlignCommand(other, 3); }));
  EXPECT_EQ(other.align_error, 0);
  EXPECT_EQ(Text(t.p, 1, 25, 80), std::string(80, ' '));
}

}  // namespace

namespace {

// A memory file of the wrong size is never written over; the command that
// first meets it says so until a key, as the screen is drawn again after it.
TEST_F(AlignCommandTest, AMemoryFileOfTheWrongSizeIsToldUntilAKey) {
  const std::string mem = dir + "/repeater.mem";
  // 100 bytes in place of the 65536 a memory file must have.
  std::ofstream(mem, std::ios::binary) << std::string(100, '\0');
  VirtualSettingsOf(p).memory_file = mem;
  EXPECT_FALSE(RunScript([&] { SendAlignCommand(a, 2); }));
  std::string row = Text(p, 1, 25, 80);
  EXPECT_NE(row.find("not 65536 bytes, factory contents used - press a key"), std::string::npos)
      << row;
  // The repeater goes on with its factory contents, so the command itself succeeds and the flag
  // stays 0.
  EXPECT_EQ(a.align_error, 0);

  TestPlatform t;
  t.p.host.com = {"virtual", "virtual"};
  VirtualSettingsOf(t.p).memory_file = mem;
  Aligner other(t.p);
  t.terminal.Press({Ch(' ')});
  EXPECT_TRUE(RunScript([&] { SendAlignCommand(other, 2); }));
  EXPECT_TRUE(RunScript([&] { SendAlignCommand(other, 0); })) << "told once";
  EXPECT_EQ(Text(t.p, 1, 25, 80), std::string(80, ' '));
  EXPECT_EQ(std::filesystem::file_size(mem), 100u);
}

}  // namespace
