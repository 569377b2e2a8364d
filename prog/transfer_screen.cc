#include "prog/transfer_screen.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "prog/codeplug_checks.h"
#include "prog/programmer_tables.h"
#include "shell/bus_screen.h"
#include "shell/messages.h"
#include "shell/screen_frame.h"

namespace {

constexpr std::string_view kScale = "0%          25%          50%          75%          100%";
constexpr std::string_view kBarFrame = "|------------|------------|------------|-------------| ";
static_assert(kScale.size() == 55 && kBarFrame.size() == 55);

// The bar spans 53 columns from column 15; a block whose cells would be
// wider than 27 (a single block) draws none, and nothing starts beyond 65.
constexpr double kBarSpan = 53.0;
constexpr long kMaxBarWidth = 27;
constexpr int kLastBarStart = 65;

struct DirectionText {
  TransferDirection direction;
  std::string_view counter;
};

constexpr std::array<DirectionText, 3> kCounterTexts = {{
    {TransferDirection::kProgram, "Programming Block "},
    {TransferDirection::kRead, "Reading Block "},
    {TransferDirection::kVerify, "Verifying Block "},
}};

constexpr size_t kAlertWidth = 36;

std::string_view CounterText(TransferDirection d) {
  for (const DirectionText& t : kCounterTexts) {
    if (t.direction == d) return t.counter;
  }
  return {};
}

// What the transfer reports, drawn as it comes: notices and failures as both
// programs show them, the scale and the bar frame before the first block,
// and the counter and the bar after each.
class TransferScreen final : public ShellBusReport {
 public:
  explicit TransferScreen(Shell& sh) : ShellBusReport(sh) {}

  void TransferBegins(TransferDirection) override {
    WriteAt(sh_, kScale, kProgressColumn, kScaleRow, false, false);
    WriteAt(sh_, kBarFrame, kProgressColumn, kBarRow, false, false);
  }

  void BlockDone(TransferDirection d, int block, int blocks) override {
    std::string counter(CounterText(d));
    counter += std::to_string(block) + " Of " + std::to_string(blocks);
    WriteAt(sh_, counter, kCounterColumn, kCounterRow, false, false);
    BarCells cells = ProgressBarCells(blocks, block, bar_start_column_);
    static constexpr char kCell[] = {static_cast<char>(kBarCell), '\0'};
    for (int col = cells.first; col <= cells.last; ++col)
      WriteAt(sh_, kCell, col, kBarRow, false, false);
  }

 private:
  int bar_start_column_ = 0;
};

// The transfer with its progress drawn; a read's checksum is judged when
// the image read is to become the one in memory.
bool TransferOnScreen(Shell& sh, BusVariables& bus, CodeplugImage& im, TransferDirection d,
                      std::vector<std::string>* notices, bool judge_checksum) {
  TransferScreen screen(sh);
  BusReport* before = bus.report;
  bus.report = &screen;
  bool complete = RunCodeplugTransfer(*sh.platform, bus, im, d, sh.controller_version);
  bus.report = before;
  if (notices != nullptr) *notices = std::move(screen.drawn_notices);
  if (judge_checksum && d == TransferDirection::kRead) VerifyChecksum(sh, im);
  return complete;
}

bool RunTransfer(Shell& sh, BusVariables& bus, CodeplugImage& im, TransferDirection d,
                 bool judge_checksum = true) {
  SetTextColor(ScreenOf(sh), kLightGray);
  ShowPrompt(sh, kPromptAccessingBus);
  std::vector<std::string> notices;
  bool complete = TransferOnScreen(sh, bus, im, d, &notices, judge_checksum);
  ClearScreen(ScreenOf(sh));
  if (complete && judge_checksum && d == TransferDirection::kRead) VerifyChecksum(sh, im);
  // What the ports said (a slow adapter, one that cannot see the busy line)
  // would go with the clear: it stands on the notice line now, the last one
  // on top. After a transfer that went through, no message has held it on
  // the screen, so the page that follows shows it as well.
  for (const std::string& text : notices) ShowNotice(sh, text);
  if (complete && !notices.empty()) sh.notice_for_next_screen = notices.back();
  // A memory not written back at the close was drawn, and cleared, above.
  ShowSerialWarnings(sh);
  return complete;
}

}  // namespace

BarCells ProgressBarCells(int blocks, int block, int& start_column) {
  double step = kBarSpan / blocks;
  long width = std::lround(step);
  if (width < 0 || width > kMaxBarWidth || start_column > kLastBarStart) return {};
  start_column = static_cast<int>(std::lround(block * step + kProgressColumn));
  return {start_column, start_column + static_cast<int>(width)};
}

bool TransferCodeplug(Shell& sh, BusVariables& bus, CodeplugImage& im, TransferDirection d,
                      std::vector<std::string>* notices) {
  return TransferOnScreen(sh, bus, im, d, notices, true);
}

bool ProgramCodeplug(Shell& sh, BusVariables& bus, CodeplugImage& im) {
  return RunTransfer(sh, bus, im, TransferDirection::kProgram);
}

bool ReadCodeplug(Shell& sh, BusVariables& bus, CodeplugImage& im) {
  return RunTransfer(sh, bus, im, TransferDirection::kRead);
}

bool ReadBeforeProgramming(Shell& sh, BusVariables& bus, CodeplugImage& before) {
  return RunTransfer(sh, bus, before, TransferDirection::kRead, false);
}

std::string VerifyDifferenceText(int block) {
  std::string text = "Verify Failed: Block " + std::to_string(block) + " Differs";
  text.resize(kAlertWidth, ' ');
  return text;
}

VerifyOutcome ReadBackProgrammed(Shell& sh, BusVariables& bus, const CodeplugImage& im) {
  SetTextColor(ScreenOf(sh), kLightGray);
  ShowPrompt(sh, kPromptAccessingBus);
  TransferScreen screen(sh);
  BusReport* before = bus.report;
  bus.report = &screen;
  VerifyOutcome out = VerifyCodeplug(*sh.platform, bus, im);
  bus.report = before;
  return out;
}

void ShowReadBackOutcome(Shell& sh, const VerifyOutcome& v) {
  if (v.first_difference >= 0) {
    HoldAlert(sh, VerifyDifferenceText(v.first_difference));
    ClearScreenKeepAlert(sh);  // the block stays named on the menu page
    return;
  }
  ClearScreen(ScreenOf(sh));
}

VerifyOutcome VerifyProgrammedCodeplug(Shell& sh, BusVariables& bus, const CodeplugImage& im) {
  VerifyOutcome out = ReadBackProgrammed(sh, bus, im);
  ShowReadBackOutcome(sh, out);
  return out;
}
