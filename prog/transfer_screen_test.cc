#include "prog/transfer_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bus/bus_test_fixture.h"
#include "prog/programmer_tables.h"
#include "protocol/crc8.h"
#include "shell/messages.h"
#include "shell/screen_frame.h"

namespace {

using Frame = std::vector<uint8_t>;

constexpr std::string_view kScale = "0%          25%          50%          75%          100%";
constexpr std::string_view kAccessing = "Accessing Serial Bus.";
constexpr std::string_view kKeyLine = "Press Any Key to Return to Menu     ";
const Frame kStart = {0x01, 0x01, 0x03, 0x08, 0x08};
const Frame kEnd = {0x01, 0x00, 0x03, 0x08, 0x78};

// Stands between the program and the scripted keyboard, and keeps the screen
// as it reached the terminal each time, and as it stood whenever the program
// waited for a key: what the technician saw while the transfer ran.
class WatchingTerminal final : public Terminal {
 public:
  WatchingTerminal(ScriptTerminal& keys, const Screen& screen) : keys_(keys), screen_(screen) {}
  void Present(const Screen& s) override { presented.push_back(s); }
  void PollInput(Keyboard& k, int timeout_ms) override {
    if (timeout_ms > 0) waits.push_back(screen_);
    keys_.PollInput(k, timeout_ms);
  }
  void Bell() override { keys_.Bell(); }

  std::vector<Screen> presented;
  std::vector<Screen> waits;

 private:
  ScriptTerminal& keys_;
  const Screen& screen_;
};

std::string At(const Screen& s, int col, int row, int len) { return RowText(s, row, col, len); }

Frame WriteFrame(uint16_t address, uint8_t value) {
  Frame f = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF), value, 0x07};
  f.push_back(FrameCheck(f));
  return f;
}

bool IsReadOf(const Frame& f, uint16_t address) {
  return f[3] == 0x87 && (f[0] << 8 | f[1]) == address;
}

// One program's view of a transfer: the platform with its virtual
// repeaters, rptprog's tables, the bus variables and a default image.
struct Rig {
  Rig() {
    p.terminal = &watch;
    InitCodeplugBlocks(im, 0, kLastBlock, 0, kBlockSize - 1);
  }

  // The bytes sent, five to a frame: with nothing on the line but the
  // repeater every attempt sends its whole frame.
  std::vector<Frame> Frames() {
    std::vector<uint8_t> tx = f.Transmitted();
    std::vector<Frame> frames;
    for (size_t i = 0; i + 5 <= tx.size(); i += 5)
      frames.emplace_back(tx.begin() + i, tx.begin() + i + 5);
    EXPECT_EQ(tx.size() % 5, 0u);
    return frames;
  }
  // The repeater's codeplug as N + 1 = blocks blocks, with its checksum.
  void RepeaterBlocks(int blocks) {
    std::vector<uint8_t>& m = f.Repeater().memory;
    m[kBlockCountBusAddress] = static_cast<uint8_t>(blocks - 1);
    uint16_t sum = 0;
    for (int i = 2; i < blocks * kBlockSize; ++i)
      sum = static_cast<uint16_t>(sum + m[kCodeplugBusAddress + i]);
    m[kCodeplugBusAddress] = static_cast<uint8_t>(sum >> 8);
    m[kCodeplugBusAddress + 1] = static_cast<uint8_t>(sum & 0xFF);
  }
  // An image with edits of the technician's own, unsaved.
  void EditImage() {
    ImageByte(im, 0, kFrequencyRangeByte) = 1;
    ImageByte(im, 1, 0) = 'X';
    ImageByte(im, 1, 23) = 42;
  }
  bool Read() {
    return RunScript([&] { ReadCodeplug(sh, bus, im); });
  }
  bool Program() {
    return RunScript([&] { ProgramCodeplug(sh, bus, im); });
  }
  // The distinct block counter texts the terminal was shown, in order.
  std::vector<std::string> CountersShown() {
    std::vector<std::string> shown;
    for (const Screen& s : watch.presented) {
      std::string text = At(s, kCounterColumn, kCounterRow, 25);
      text.erase(text.find_last_not_of(' ') + 1);
      if (!text.empty() && (shown.empty() || shown.back() != text)) shown.push_back(text);
    }
    return shown;
  }

  BusFixture f;
  Platform& p = f.p;
  WatchingTerminal watch{f.tp.terminal, f.p.screen};
  Shell sh{&f.p, &kProgrammerTables, {}};
  BusVariables bus{0, {}, 0x0101};
  CodeplugImage im;
};

struct TransferTest : ::testing::Test, Rig {};

TEST_F(TransferTest, ProgrammingTheDefaultImageWritesItsTwoBlocksByteForByte) {
  EXPECT_TRUE(Program());
  std::vector<Frame> frames = Frames();
  ASSERT_EQ(frames.size(), 2u + 64u);
  EXPECT_EQ(frames.front(), kStart);
  EXPECT_EQ(frames.back(), kEnd);
  // SetChecksum ran first: the default image's sum is 439.
  EXPECT_EQ(im.bytes[0], 1);
  EXPECT_EQ(im.bytes[1], 183);
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(frames[static_cast<size_t>(i) + 1],
              WriteFrame(static_cast<uint16_t>(0x2000 + i), im.bytes[static_cast<size_t>(i)]))
        << i;
  }
  const std::vector<uint8_t>& m = f.Repeater().memory;
  EXPECT_TRUE(std::equal(im.bytes.begin(), im.bytes.begin() + 64, m.begin() + kCodeplugBusAddress));
  EXPECT_FALSE(f.Repeater().in_transfer);
  EXPECT_EQ(f.Events().back(), "CLOSE");
  EXPECT_EQ(CountersShown(),
            (std::vector<std::string>{"Programming Block 0 Of 2", "Programming Block 1 Of 2"}));
  // Over: the screen is cleared, and no message was waited for.
  EXPECT_TRUE(watch.waits.empty());
  for (int row = 1; row <= kScreenRows; ++row)
    EXPECT_EQ(Text(p, 1, row, 80), std::string(80, ' ')) << row;
}

TEST_F(TransferTest, TheWaitsAroundTheBlocksRunOnTheClock) {
  Program();
  // Trace times are bus time from OPEN: 500 ms after the start frame and the
  // 600 ms of DelayMs before the first block; 250 ms before CLOSE.
  std::vector<std::string> trace = f.Trace();
  auto time_of = [](const std::string& line) {
    return std::stoull(line.substr(0, line.find(' ')));
  };
  size_t start_check = 0;
  while (trace[start_check].find("RX 08") == std::string::npos) ++start_check;
  size_t first_write = start_check + 1;
  while (trace[first_write].find("TX 20") == std::string::npos) ++first_write;
  EXPECT_GE(time_of(trace[first_write]) - time_of(trace[start_check]), 1'100'000u);
  size_t end_check = trace.size() - 1;
  while (trace[end_check].find("RX 78") == std::string::npos) --end_check;
  EXPECT_GE(time_of(trace.back()) - time_of(trace[end_check]), 250'000u);
}

TEST_F(TransferTest, AReadOfFiveBlocksCountsThemOnTheScreenAsTheyComeIn) {
  ASSERT_EQ(kFactoryModeCount, 4);  // the factory codeplug: blocks 0 to 4
  std::vector<uint8_t> factory = FactoryRepeaterMemory();
  CodeplugImage before = im;
  EXPECT_TRUE(Read());
  EXPECT_EQ(CountersShown(),
            (std::vector<std::string>{"Reading Block 0 Of 5", "Reading Block 1 Of 5",
                                      "Reading Block 2 Of 5", "Reading Block 3 Of 5",
                                      "Reading Block 4 Of 5"}));
  // While the blocks came in: the blinking prompt, the scale and the frame.
  const Screen& during = watch.presented[watch.presented.size() / 2];
  EXPECT_EQ(At(during, kAlertColumn, kAlertRow, 21), kAccessing);
  EXPECT_TRUE(AttrBlinks(CellAt(during, kAlertColumn, kAlertRow).attr));
  EXPECT_EQ(At(during, kProgressColumn, kScaleRow, 55), kScale);
  EXPECT_EQ(CellAt(during, kCounterColumn, kCounterRow).attr, Attr(kLightGray, kBlack));

  EXPECT_TRUE(std::equal(im.bytes.begin(), im.bytes.begin() + 5 * kBlockSize,
                         factory.begin() + kCodeplugBusAddress));
  EXPECT_TRUE(std::equal(im.bytes.begin() + 5 * kBlockSize, im.bytes.end(),
                         before.bytes.begin() + 5 * kBlockSize));
  EXPECT_EQ(sh.controller_version.major, kFactoryVersionMajor);
  EXPECT_EQ(sh.controller_version.minor, kFactoryVersionMinor);
  // 3 single reads and 160 block reads between the control frames.
  std::vector<Frame> frames = Frames();
  ASSERT_EQ(frames.size(), 2u + 3u + 160u);
  EXPECT_EQ(frames.front(), kStart);
  EXPECT_TRUE(IsReadOf(frames[1], 0x8002));
  EXPECT_TRUE(IsReadOf(frames[2], 0x8003));
  EXPECT_TRUE(IsReadOf(frames[3], 0x2003));
  EXPECT_TRUE(IsReadOf(frames[4], 0x2000));
  EXPECT_TRUE(IsReadOf(frames[163], 0x209F));
  EXPECT_EQ(frames.back(), kEnd);
  EXPECT_EQ(f.Events().back(), "CLOSE");
  EXPECT_EQ(Text(p, 1, kCounterRow, 80), std::string(80, ' '));
}

TEST_F(TransferTest, BarCellsOfTheTable) {
  struct Case {
    int blocks;
    int block;
    int first;
    int last;
  };
  // For ten blocks the table names the first three blocks and the last.
  const Case cases[] = {
      {2, 0, 15, 42},  {2, 1, 42, 69},  {3, 0, 15, 33},  {3, 1, 33, 51}, {3, 2, 50, 68},
      {4, 0, 15, 28},  {4, 1, 28, 41},  {4, 2, 42, 55},  {4, 3, 55, 68}, {10, 0, 15, 20},
      {10, 1, 20, 25}, {10, 2, 26, 31}, {10, 9, 63, 68},
  };
  for (const Case& c : cases) {
    int start = 0;
    BarCells got;
    for (int b = 0; b <= c.block; ++b) got = ProgressBarCells(c.blocks, b, start);
    EXPECT_EQ(got.first, c.first) << c.blocks << " blocks, block " << c.block;
    EXPECT_EQ(got.last, c.last) << c.blocks << " blocks, block " << c.block;
  }
  int start = 0;
  BarCells single = ProgressBarCells(1, 0, start);
  EXPECT_GT(single.first, single.last);
}

TEST_F(TransferTest, SixtyBlocksEndTheBarAtColumn67AndTheLastBlockDrawsNothing) {
  int start = 0;
  BarCells cells;
  for (int b = 0; b < 59; ++b) cells = ProgressBarCells(60, b, start);
  EXPECT_EQ(cells.first, 66);
  EXPECT_EQ(cells.last, 67);
  cells = ProgressBarCells(60, 59, start);
  EXPECT_GT(cells.first, cells.last);
}

TEST_F(TransferTest, TheBarOnTheScreen) {
  struct Case {
    int blocks;
    int first;  // columns that hold bar cells after the last block
    int last;
  };
  const Case cases[] = {{1, 0, -1}, {2, 15, 69}, {3, 15, 68}, {4, 15, 68}, {10, 15, 68}};
  for (const Case& c : cases) {
    Rig t;
    t.RepeaterBlocks(c.blocks);
    ASSERT_TRUE(RunScript([&] { TransferCodeplug(t.sh, t.bus, t.im, TransferDirection::kRead); }));
    for (int col = 1; col <= kScreenColumns; ++col) {
      bool cell = col >= c.first && col <= c.last;
      EXPECT_EQ(CharAt(t.p, col, kBarRow) == kBarCell, cell)
          << c.blocks << " blocks, column " << col;
      if (cell) {
        EXPECT_EQ(AttrAt(t.p, col, kBarRow), Attr(kLightGray, kBlack));
      }
    }
    std::string counter =
        "Reading Block " + std::to_string(c.blocks - 1) + " Of " + std::to_string(c.blocks);
    EXPECT_EQ(Text(t.p, kCounterColumn, kCounterRow, static_cast<int>(counter.size())), counter);
    if (c.blocks == 1) {
      EXPECT_EQ(Text(t.p, kProgressColumn, kBarRow, 55),
                "|------------|------------|------------|-------------| ");
    }
  }
}

TEST_F(TransferTest, NoRepeaterAttachedShowsPowerFaultOnceAndKeepsTheImage) {
  for (TransferDirection d : {TransferDirection::kRead, TransferDirection::kProgram}) {
    Rig t;
    VirtualSettingsOf(t.p).power = false;
    t.EditImage();
    t.sh.controller_version = {1, 2};
    CodeplugImage before = t.im;
    t.f.tp.terminal.Press({F(10)});  // one key, for one message
    EXPECT_TRUE(RunScript([&] {
      d == TransferDirection::kRead ? ReadCodeplug(t.sh, t.bus, t.im)
                                    : ProgramCodeplug(t.sh, t.bus, t.im);
    }));
    ASSERT_EQ(t.watch.waits.size(), 1u);
    EXPECT_EQ(At(t.watch.waits[0], kAlertColumn, kAlertRow, 36),
              "Serial Bus Failure. Power fault.    ");
    EXPECT_EQ(At(t.watch.waits[0], 44, 2, 36), kKeyLine);
    // Only the start frame's first byte went out: no end frame, line closed.
    EXPECT_EQ(t.f.Transmitted(), (std::vector<uint8_t>{0x01}));
    EXPECT_EQ(t.f.Events().back(), "CLOSE");
    if (d == TransferDirection::kRead) {
      EXPECT_EQ(t.im.bytes, before.bytes);
      EXPECT_EQ(t.sh.controller_version.major, 0);
      EXPECT_EQ(t.sh.controller_version.minor, 0);
    } else {
      // Programming only stored the checksum it meant to send.
      SetChecksum(before);
      EXPECT_EQ(t.im.bytes, before.bytes);
    }
    EXPECT_EQ(t.p.keyboard.buffer.size(), 2u);  // the key stays for the menu
  }
}

// An FTDI adapter left at its 16 ms latency timer: no echo in time, so the
// technician sees a power fault with, on row 25, the notice that says which
// timer to lower and how; the cleared screen after it says it again.
TEST_F(TransferTest, ASlowFtdiShowsPowerFaultWithItsLatencyTimerNamed) {
  p.host.com[0] = "virtual:ftdi-16ms";
  f.tp.terminal.Press({F(10)});
  EXPECT_TRUE(RunScript([&] { ProgramCodeplug(sh, bus, im); }));
  ASSERT_EQ(watch.waits.size(), 1u);
  EXPECT_EQ(At(watch.waits[0], kAlertColumn, kAlertRow, 36), "Serial Bus Failure. Power fault.    ");
  const std::string notice =
      "COM1 latency timer 16 ms: echo 1 > /sys/class/tty/ttyUSB0/device/latency_timer";
  EXPECT_NE(At(watch.waits[0], 1, 25, 80).find(notice), std::string::npos);
  EXPECT_NE(Text(p, 1, 25, 80).find(notice), std::string::npos) << Dump(p);
  EXPECT_EQ(Text(p, kAlertColumn, kAlertRow, 36), std::string(36, ' '));  // the screen was cleared
}

// A transfer that goes through waits for no key, so a notice it raised
// would be gone with its screen: the page drawn next shows it, once.
TEST_F(TransferTest, ANoticeOfATransferThatWentThroughStandsOnTheNextPage) {
  p.host.com[0] = "virtual:cdc-acm";
  EXPECT_TRUE(RunScript([&] { ProgramCodeplug(sh, bus, im); }));
  EXPECT_TRUE(watch.waits.empty());
  const std::string notice = "COM1 = virtual:cdc-acm: cdc-acm adapter, no collision detection";
  EXPECT_NE(Text(p, 1, 25, 80).find(notice), std::string::npos) << Dump(p);
  DrawScreenTitle(sh, kScreenProgramReadMenu);
  EXPECT_NE(Text(p, 1, 25, 80).find(notice), std::string::npos) << Dump(p);
  DrawScreenTitle(sh, kScreenProgramReadMenu);
  EXPECT_EQ(Text(p, 1, 25, 80), std::string(80, ' '));
}

TEST_F(TransferTest, AByteThatNeverAnswersEndsTheReadAfterItsBlockAndKeepsTheImage) {
  constexpr uint16_t kSeventeenthOfBlock3 = 0x2000 + 3 * 32 + 16;
  f.Repeater().test.unanswered_read_address = kSeventeenthOfBlock3;
  EditImage();
  CodeplugImage before = im;
  f.tp.terminal.Press({F(10)});
  EXPECT_TRUE(Read());
  ASSERT_EQ(watch.waits.size(), 1u);
  const Screen& shown = watch.waits[0];
  EXPECT_EQ(At(shown, kAlertColumn, kAlertRow, 36), "Serial Bus Failure. Bus timeout.    ");
  // The failure shows after the block's counter and bar cells.
  EXPECT_EQ(At(shown, kCounterColumn, kCounterRow, 20), "Reading Block 3 Of 5");
  int start = 0;
  BarCells cells;
  for (int b = 0; b <= 3; ++b) cells = ProgressBarCells(5, b, start);
  EXPECT_EQ(CellAt(shown, cells.last, kBarRow).ch, kBarCell);
  EXPECT_NE(CellAt(shown, cells.last + 1, kBarRow).ch, kBarCell);

  std::vector<Frame> frames = Frames();
  auto reads_of = [&](uint16_t a) {
    return std::count_if(frames.begin(), frames.end(),
                         [&](const Frame& fr) { return IsReadOf(fr, a); });
  };
  EXPECT_EQ(reads_of(kSeventeenthOfBlock3), 9);  // every attempt of the byte
  EXPECT_EQ(reads_of(0x207F), 1);                // the rest of block 3 all the same
  for (const Frame& fr : frames) {
    EXPECT_FALSE(fr[3] == 0x87 && (fr[0] << 8 | fr[1]) >= 0x2080 && (fr[0] << 8 | fr[1]) < 0x8000)
        << "block 4 read";
  }
  EXPECT_EQ(frames.back(), kEnd);
  EXPECT_TRUE(IsReadOf(frames[frames.size() - 2], 0x207F));
  EXPECT_EQ(f.Events().back(), "CLOSE");
  EXPECT_EQ(im.bytes, before.bytes);
  // Its two reads came through, so the version is known.
  EXPECT_EQ(sh.controller_version.major, kFactoryVersionMajor);
}

TEST_F(TransferTest, TheVersionIsKnownOnlyWhenBothOfItsReadsSucceed) {
  f.Repeater().test.unanswered_read_address = kVersionMinorBusAddress;
  sh.controller_version = {3, 4};
  EXPECT_TRUE(Read());
  EXPECT_EQ(sh.controller_version.major, 0);
  EXPECT_EQ(sh.controller_version.minor, 0);
  // The failed single read is not a failed transfer: the blocks came in.
  EXPECT_EQ(ModeCount(im), kFactoryModeCount);
  EXPECT_TRUE(watch.waits.empty());
}

TEST_F(TransferTest, ABlockCountBeyondTheImageIsReadNoFurther) {
  f.Repeater().memory[kBlockCountBusAddress] = 132;
  EditImage();
  CodeplugImage before = im;
  f.tp.terminal.Press({F(10)});
  EXPECT_TRUE(Read());
  ASSERT_EQ(watch.waits.size(), 1u);
  EXPECT_EQ(At(watch.waits[0], kAlertColumn, kAlertRow, 36),
            "EEPROM Data Checksum Corrupted !    ");
  std::vector<Frame> frames = Frames();
  ASSERT_EQ(frames.size(), 5u);  // start, the three single reads, end
  EXPECT_TRUE(IsReadOf(frames[3], kBlockCountBusAddress));
  EXPECT_EQ(frames.back(), kEnd);
  EXPECT_EQ(f.Events().back(), "CLOSE");
  EXPECT_EQ(im.bytes, before.bytes);
}

TEST_F(TransferTest, AnImageWithABlockCountBeyondItIsNotProgrammed) {
  ImageByte(im, 0, kModeCountByte) = 200;
  CodeplugImage before = im;
  f.tp.terminal.Press({F(10)});
  EXPECT_TRUE(Program());
  ASSERT_EQ(watch.waits.size(), 1u);
  EXPECT_EQ(At(watch.waits[0], kAlertColumn, kAlertRow, 36),
            "EEPROM Data Checksum Corrupted !    ");
  // The line was never opened.
  EXPECT_TRUE(f.Events().empty());
  EXPECT_EQ(im.bytes, before.bytes);
}

TEST_F(TransferTest, AllOfTheImageAndNothingBeyondItWithTheLargestCount) {
  RepeaterBlocks(kBlockCount);  // N = 131
  EXPECT_TRUE(Read());
  std::vector<Frame> frames = Frames();
  ASSERT_EQ(frames.size(), 2u + 3u + kImageSize);
  EXPECT_TRUE(IsReadOf(frames[frames.size() - 2], 0x307F));
  EXPECT_TRUE(std::equal(im.bytes.begin(), im.bytes.end(),
                         f.Repeater().memory.begin() + kCodeplugBusAddress));
}

TEST_F(TransferTest, AReadCodeplugThatDoesNotAddUpSaysSoOnTheClearedScreen) {
  f.Repeater().memory[kCodeplugBusAddress + 1] ^= 0x01;
  EXPECT_TRUE(Read());
  std::string expected = "checksum fail: " + std::to_string(ComputeChecksum(im));
  EXPECT_EQ(Text(p, 44, 4, static_cast<int>(expected.size())), expected);
  EXPECT_EQ(Text(p, 1, kCounterRow, 80), std::string(80, ' '));

  Rig good;
  EXPECT_TRUE(good.Read());
  EXPECT_EQ(Text(good.p, 1, 4, 80), std::string(80, ' '));
}

}  // namespace
