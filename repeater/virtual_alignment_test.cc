// The virtual repeater's alignment values: start, steps, save and exit as the
// alignment frames (0x5A) ask for them, and the saved values kept in memory
// and in VIRTUAL.MEMORY.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "repeater/repeater_setup.h"
#include "tests/harness/temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Computes the frame's check byte bit by bit, lowest bit first, independently of the repeater's
// own code. The order of the bytes matters, and a single 0x01 gives 0x99.
uint8_t Check(const Bytes& bytes) {
  uint8_t c = 0;
  for (uint8_t b : bytes) {
    c ^= b;
    for (int i = 0; i < 8; ++i) c = (c & 1) ? static_cast<uint8_t>((c >> 1) ^ 0xCF) : c >> 1;
  }
  return c;
}

// The values index kAlignmentTargets and are also offsets from kAlignmentAddress, so they must
// keep the order of both.
enum Target { kLowPower = 0, kCodedDeviation = 1, kDecryptedAudio = 2 };

struct VirtualAlignmentTest : ::testing::Test {
  VirtualAlignmentTest() { Init(VirtualSettings{}); }
  void Init(const VirtualSettings& s) { InitVirtualRepeater(r, s, kBusLineSettings, notices); }

  // One frame on the bus as the driver sends it, well apart from the last.
  void Send(Bytes four) {
    // The check byte is the fifth, which completes the frame length the repeater listens for.
    four.push_back(Check(four));
    RepeaterSetDtr(r, true);
    for (uint8_t b : four) {
      RepeaterTransmit(r, b, t);
      // Each byte starts just as the one before it ends, so no gap cuts the frame off.
      t += CharacterTimeUs(r.pc_line);
    }
    RepeaterSetDtr(r, false);
    t += 50000;
  }
  void Command(Target target, uint8_t step) {
    const AlignmentTarget& a = kAlignmentTargets[target];
    // The same step has a different code for each target with another code_offset, so the offset
    // is added here and tests name plain steps.
    Send({a.target_byte, static_cast<uint8_t>(step + a.code_offset), 0x03, kAlignmentOpcode});
  }
  void Repeat(Target target, uint8_t step, int times) {
    for (int i = 0; i < times; ++i) Command(target, step);
  }
  // Reads the saved value from memory, which stays apart from alignment.temporary until a save.
  uint8_t Saved(Target target) const { return r.memory[kAlignmentAddress + target]; }

  VirtualRepeater r;
  std::vector<std::string> notices;
  // Bus time runs on across frames, and Init does not set it back.
  uint64_t t = 0;
};

TEST_F(VirtualAlignmentTest, FactoryValuesLieWithinTheirRanges) {
  for (int i = 0; i < kAlignmentValueCount; ++i) {
    const AlignmentTarget& a = kAlignmentTargets[static_cast<size_t>(i)];
    EXPECT_EQ(Saved(static_cast<Target>(i)), a.factory);
    EXPECT_LE(a.low, a.factory);
    EXPECT_LE(a.factory, a.high);
  }
  EXPECT_EQ(r.alignment.target, -1);
}

TEST_F(VirtualAlignmentTest, StartResetsTheValueAndStepsStayWithinTheRange) {
  struct Case { Target target; int start; int high; } cases[] = {
      {kLowPower, 0, 30}, {kCodedDeviation, 50, 99}, {kDecryptedAudio, 50, 99}};
  for (const Case& c : cases) {
    Command(c.target, kAlignStepStart);
    EXPECT_EQ(r.alignment.target, c.target);
    EXPECT_EQ(r.alignment.temporary, c.start);
    // From 50 this sends 53 steps: the first 50 reach 0 and the last three must leave it there
    // rather than wrap.
    Repeat(c.target, kAlignStepDown, c.start + 3);  // three more at the limit
    EXPECT_EQ(r.alignment.temporary, 0);
    Repeat(c.target, kAlignStepUp, c.high + 2);
    EXPECT_EQ(r.alignment.temporary, c.high);
    // One step down leaves the limit at once, so the two surplus steps up were not stored.
    Command(c.target, kAlignStepDown);
    EXPECT_EQ(r.alignment.temporary, c.high - 1);
    Command(c.target, kAlignStepExit);
    EXPECT_EQ(r.alignment.target, -1);
    EXPECT_EQ(Saved(c.target), kAlignmentTargets[c.target].factory);  // never saved
  }
  EXPECT_EQ(r.alignment.ignored, 0);
  EXPECT_FALSE(r.memory_dirty);
}

TEST_F(VirtualAlignmentTest, SaveKeepsTheValueAndTheAdjustmentGoesOn) {
  Command(kDecryptedAudio, kAlignStepStart);
  Repeat(kDecryptedAudio, kAlignStepUp, 4);
  Command(kDecryptedAudio, kAlignStepSave);
  // The start value 50 and four steps up make 54.
  EXPECT_EQ(Saved(kDecryptedAudio), 54);
  EXPECT_TRUE(r.memory_dirty);
  // The save did not end the adjustment, so this step takes the temporary value to 53, and the
  // exit drops it.
  Command(kDecryptedAudio, kAlignStepDown);
  Command(kDecryptedAudio, kAlignStepExit);
  EXPECT_EQ(Saved(kDecryptedAudio), 54);  // the later step was dropped
  EXPECT_EQ(Saved(kCodedDeviation), kAlignmentTargets[kCodedDeviation].factory);
}

TEST_F(VirtualAlignmentTest, FramesForNoRunningAdjustmentAreIgnored) {
  Command(kLowPower, kAlignStepUp);    // nothing started
  Command(kLowPower, kAlignStepSave);
  Command(kCodedDeviation, kAlignStepStart);
  Command(kDecryptedAudio, kAlignStepUp);  // another value than the one started
  Command(kCodedDeviation, 0x03);          // no such step
  Send({0x04, 0x01, 0x07, kAlignmentOpcode});  // wrong parameter byte
  Send({0x05, 0x01, 0x03, kAlignmentOpcode});  // no such target
  // All frames but the coded deviation start are ignored, yet the alignment counter below counts
  // all seven.
  EXPECT_EQ(r.alignment.ignored, 6);
  // Still the start value of the coded deviation: the ignored frames neither moved nor ended its
  // adjustment.
  EXPECT_EQ(r.alignment.temporary, 50);
  EXPECT_EQ(Saved(kLowPower), kAlignmentTargets[kLowPower].factory);
  EXPECT_EQ(r.counters.alignments, 7);
}

TEST_F(VirtualAlignmentTest, StartingAnotherValueDropsTheUnsavedOne) {
  Command(kLowPower, kAlignStepStart);
  Repeat(kLowPower, kAlignStepUp, 5);
  // No exit comes first; the new start alone replaces the running adjustment and its five steps.
  Command(kCodedDeviation, kAlignStepStart);
  Command(kLowPower, kAlignStepSave);  // no longer being adjusted
  EXPECT_EQ(r.alignment.target, kCodedDeviation);
  EXPECT_EQ(Saved(kLowPower), kAlignmentTargets[kLowPower].factory);
}

TEST_F(VirtualAlignmentTest, ASavedValueIsInTheMemoryFileAtTheNextRun) {
  TempFolder folder("rptalign");
  const std::string dir = folder.path;
  VirtualSettings s;
  s.memory_file = dir + "/repeater.mem";
  Init(s);
  Command(kLowPower, kAlignStepStart);
  Repeat(kLowPower, kAlignStepUp, 7);
  Command(kLowPower, kAlignStepSave);
  // Closing the line writes the changed memory to the file. It has to come before the second
  // repeater loads that file, since r itself lives on to the end of the test.
  RepeaterSetLine(r, kBusLineSettings, LineEvent::kClose);
  ASSERT_TRUE(std::filesystem::exists(s.memory_file));

  VirtualRepeater next;
  InitVirtualRepeater(next, s, kBusLineSettings, notices);
  EXPECT_EQ(next.memory[kAlignmentAddress + kLowPower], 7);
  EXPECT_EQ(next.alignment.target, -1);  // an adjustment does not outlive the run
  // Both repeaters report to this one list, so neither loading nor saving left a notice.
  EXPECT_TRUE(notices.empty());
}

}  // namespace
