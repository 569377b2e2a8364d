#include "align/adjustment_screen.h"

#include <algorithm>
#include <array>
#include <string>

#include "align/align_tables.h"
#include "files/history.h"
#include "console/keyboard.h"
#include "shell/help.h"
#include "shell/host_notices.h"
#include "shell/io_check.h"
#include "shell/keys.h"
#include "shell/messages.h"
#include "shell/screen_frame.h"

namespace {

// The waits around the commands: before the first command of a key, and
// between the commands of a fast step.
constexpr unsigned kBeforeCommandMs = 100;
constexpr unsigned kBetweenCommandsMs = 30;

constexpr int kAccessingColumn = 44;
constexpr int kAccessingRow = 4;
constexpr std::string_view kValueBlank = "                  ";  // 18 blanks from column 35
constexpr int kValueBlankColumn = 35;
constexpr std::string_view kValueLabel = "Relative Value = ";

constexpr std::array<std::string_view, 3> kKeyBar = {
    "  F1      F2      F3      F4       F5      F6      F7      F8      F9      F10  ",
    " HELP     DEC     INC     DEC      INC                    SAVE             EXIT ",
    "          VAL     VAL     FAST     FAST                   VALUE                 ",
};
constexpr int kKeyBarRow = 22;

enum class KeyKind { kHelp, kStep, kSave, kExit };

struct ScreenKey {
  uint8_t scan;
  KeyKind kind;
  AlignStep step;  // kStep: up or down
  bool fast;
};

// Every other key only redraws the scale.
constexpr std::array<ScreenKey, 7> kScreenKeys = {{
    {kScanF1, KeyKind::kHelp, kAlignUp, false},
    {kScanF2, KeyKind::kStep, kAlignDown, false},
    {kScanF3, KeyKind::kStep, kAlignUp, false},
    {kScanF4, KeyKind::kStep, kAlignDown, true},
    {kScanF5, KeyKind::kStep, kAlignUp, true},
    {kScanF8, KeyKind::kSave, kAlignUp, false},
    {kScanF10, KeyKind::kExit, kAlignUp, false},
}};

const ScreenKey* FindScreenKey(uint8_t scan) {
  for (const ScreenKey& k : kScreenKeys) {
    if (k.scan == scan) return &k;
  }
  return nullptr;
}

void SetNormalColours(Screen& s) {
  SetTextColor(s, kLightGray);
  SetTextBackground(s, kBlack);
}

void DrawAdjustmentFrame(Shell& sh, const AdjustmentScreen& screen) {
  DrawScreenTitle(sh, screen.screen_number);
  for (size_t i = 0; i < kKeyBar.size(); ++i) {
    WriteAt(sh, kKeyBar[i], 1, kKeyBarRow + static_cast<int>(i), false, true);
  }
  SetNormalColours(ScreenOf(sh));
}

uint16_t ActionOf(const AdjustmentScreen& screen, AlignStep step) {
  return AlignAction(screen.target, step);
}

// The state of a screen while it runs, with what the alignment log is to
// say of it.
struct Adjustment {
  int16_t value;
  int16_t pending = 0;
  bool changed = false;
  bool saved_last = false;  // the last thing done was a save
  std::string log;
};

struct TargetName {
  AlignTarget target;
  std::string_view name;
};

constexpr std::array<TargetName, 3> kTargetNames = {{
    {kAlignLowPower, "Low Power"},
    {kAlignCodedDeviation, "Coded Deviation"},
    {kAlignDecryptedAudio, "Decrypted Audio"},
}};

std::string_view TargetNameOf(AlignTarget target) {
  for (const TargetName& t : kTargetNames) {
    if (t.target == target) return t.name;
  }
  return "Alignment";
}

// One line a screen in the history folder's align.log; a log that cannot be
// written is told, and nothing else changes.
void WriteAlignLog(Aligner& al, const DateTime& started, const std::string& line) {
  Platform& p = *al.shell.platform;
  HistoryResult r = AppendAlignLog(p.files, p.host, started, line);
  if (r.status != HistoryStatus::kFailed) return;
  ShowHostNotices(al.shell, {HistoryNotice(r, IoResultMessage(r.io_code),
                                           kMaxScreenText - kNoticeKeyHint.size())});
}

void Command(Aligner& al, const AdjustmentScreen& screen, AlignStep step) {
  SendAlignCommand(al, ActionOf(screen, step));
}

// "Accessing Serial Bus." and the pause before the first command of a key.
void BeginAccess(Aligner& al) {
  WriteAt(al.shell, kAccessingBus, kAccessingColumn, kAccessingRow, false, false);
  SleepMs(*al.shell.platform, kBeforeCommandMs);
}

// Only the first command of a key decides whether the display moves; the
// changed flag is set whatever the outcome.
void StepKey(Aligner& al, const AdjustmentScreen& screen, const ScreenKey& key, Adjustment& adj) {
  Platform& p = *al.shell.platform;
  int16_t count = key.fast ? screen.fast_steps : int16_t{1};
  adj.pending = static_cast<int16_t>(key.step == kAlignUp ? count : -count);
  adj.log += (adj.pending > 0 ? " +" : " ") + std::to_string(adj.pending);
  adj.saved_last = false;
  BeginAccess(al);
  Command(al, screen, key.step);
  if (al.align_error != 0) {
    adj.pending = 0;
    adj.log += " failed";
  } else {
    // The steps asked, then what the repeater holds once its limits have
    // stopped them: "+4=99" after 97 says two of the four went nowhere.
    adj.log += "=" + std::to_string(std::clamp<int>(adj.value + adj.pending, screen.low, screen.high));
  }
  if (!key.fast && key.step == kAlignDown && screen.single_down_extra_ms > 0) {
    SleepMs(p, screen.single_down_extra_ms);
  }
  for (int16_t i = 1; i < count; ++i) {
    SleepMs(p, kBetweenCommandsMs);
    Command(al, screen, key.step);
  }
  ShowPrompt(al.shell, kAlignPromptClear);
  adj.changed = true;
}

void SaveKey(Aligner& al, const AdjustmentScreen& screen, Adjustment& adj) {
  BeginAccess(al);
  Command(al, screen, kAlignSave);
  ShowPrompt(al.shell, kAlignPromptClear);
  adj.changed = false;
  if (al.align_error != 0) {
    adj.log += " save failed";
  } else {
    adj.log += " saved " + std::to_string(adj.value);
    adj.saved_last = true;
  }
}

void HelpKey(Aligner& al, const AdjustmentScreen& screen) {
  Shell& sh = al.shell;
  ShowPrompt(sh, kAlignPromptClear);
  ShowHelp(sh, screen.help_group, screen.help_topic);
  // ShowHelp has cleared the screen after a help page; without the help file
  // it has not, and its alert on row 5 survives the redraw to be read.
  DrawAdjustmentFrame(sh, screen);
}

// True when the screen is to be left. With a change not saved the technician
// is asked first: F10 leaves, another function key stays, and a character key
// stays with the question still drawn.
bool ExitKey(Aligner& al, const AdjustmentScreen& screen, const Adjustment& adj) {
  Shell& sh = al.shell;
  if (!adj.changed) {
    Command(al, screen, kAlignExit);
    ShowPrompt(sh, kAlignPromptClear);
    // The menu page keeps row 4 when it is drawn, and its 26-character title
    // would leave the end of "Decrypt Audio Alignment Menu  " standing.
    ClearScreen(ScreenOf(sh));
    return true;
  }
  ShowPrompt(sh, kAlignPromptUnsaved);
  PcKey answer = ReadPcKey(*sh.platform);
  if (!answer.extended) return false;
  if (answer.code != kScanF10) {
    ShowPrompt(sh, kAlignPromptClear);
    return false;
  }
  SetCursor(sh, 0);
  Command(al, screen, kAlignExit);
  ClearScreen(ScreenOf(sh));
  return true;
}

// Ctrl+C: with a change not saved, the unsaved-alignment question, whose F10
// leaves without saving; otherwise the exit question. Ending leaves the
// adjustment on the repeater first, as F10 does, and logs the screen.
void InterruptKey(Aligner& al, const AdjustmentScreen& screen, const Adjustment& adj,
                  const DateTime& started, const std::string& head) {
  Shell& sh = al.shell;
  const bool unsaved = adj.changed;
  if (!ExitQuestionEnds(sh, unsaved ? kAlignPromptUnsaved : kAlignPromptExit,
                        unsaved ? kScanF10 : kScanF2, unsaved ? kScanF2 : kScanF10)) {
    return;
  }
  SetCursor(sh, 0);
  Command(al, screen, kAlignExit);
  WriteAlignLog(al, started, head + adj.log + (adj.saved_last ? "" : " not saved"));
  EndProgram(sh);
}

// The shown value runs down from the animation's start by two a frame, to
// the screen's start value.
void StartAnimation(Aligner& al, const AdjustmentScreen& screen) {
  Shell& sh = al.shell;
  int16_t value = screen.animation_from;
  for (;;) {
    SleepMs(*sh.platform, screen.frame_ms);
    ShowAlert(sh, kTemporaryReset);
    ShowRelativeValue(sh, screen.divisor, screen.low, screen.high, value, -1, kMarkerAnimation);
    if (value == screen.start_value) return;
    --value;
  }
}

// The adjustment screens' topics.
constexpr HelpGroup kHelpGroupAdjustments{6};

}  // namespace

const AdjustmentScreen kLowPowerScreen = {
    .target = kAlignLowPower, .screen_number = kAlignScreenLowPower,
    .help_group = kHelpGroupAdjustments, .help_topic = HelpTopic{0},
    .divisor = 1, .low = 0, .high = 30,
    .start_value = 0, .animation_from = 30, .frame_ms = 150, .fast_steps = 2,
    .single_down_extra_ms = 30,
};
const AdjustmentScreen kCodedDeviationScreen = {
    .target = kAlignCodedDeviation, .screen_number = kAlignScreenCodedDeviation,
    .help_group = kHelpGroupAdjustments, .help_topic = HelpTopic{6},
    .divisor = 2, .low = 0, .high = 99,
    .start_value = 50, .animation_from = 99, .frame_ms = 75, .fast_steps = 4,
    .single_down_extra_ms = 0,
};
const AdjustmentScreen kDecryptedAudioScreen = {
    .target = kAlignDecryptedAudio, .screen_number = kAlignScreenDecryptedAudio,
    .help_group = kHelpGroupAdjustments, .help_topic = HelpTopic{7},
    .divisor = 2, .low = 0, .high = 99,
    .start_value = 50, .animation_from = 99, .frame_ms = 75, .fast_steps = 4,
    .single_down_extra_ms = 0,
};

int NearestQuotient(int n, int d) {
  int magnitude = ((n < 0 ? -n : n) * 2 + d) / (2 * d);
  return n < 0 ? -magnitude : magnitude;
}

ScaleGeometry ScaleOf(int divisor, int low, int high) {
  int width = NearestQuotient(high - low, divisor);
  return {width, NearestQuotient(kScreenColumns - width, 2)};
}

void ShowRelativeValue(Shell& sh, int16_t divisor, int16_t low, int16_t high, int16_t& value,
                       int16_t step, uint8_t marker) {
  Screen& s = ScreenOf(sh);
  ScaleGeometry g = ScaleOf(divisor, low, high);
  SetNormalColours(s);
  WriteAt(sh, std::to_string(low), g.left, kRangeRow, false, false);
  WriteAt(sh, std::to_string(high), g.left + g.width, kRangeRow, false, false);
  GotoXY(s, g.left, kScaleRow);
  PutText(s, "|");
  PutText(s, std::string(static_cast<size_t>(g.width), '-'));
  GotoXY(s, g.left + g.width, kScaleRow);
  PutText(s, "|");

  int v = value + step;
  int column = g.left + NearestQuotient(v, divisor);
  if (v < low) {
    v = low;
    column = g.left;
  } else if (v > high) {
    v = high;
    column = g.left + g.width;
  }
  value = static_cast<int16_t>(v);
  GotoXY(s, column, kScaleRow);
  PutText(s, std::string(1, static_cast<char>(marker)));

  WriteAt(sh, kValueBlank, kValueBlankColumn, kValueRow, false, false);
  WriteAt(sh, kValueLabel, kValueLabelColumn, kValueRow, false, false);
  WriteAt(sh, std::to_string(value), kValueColumn, kValueRow, false, true);
  SetNormalColours(s);
}

void RunAdjustmentScreen(Aligner& al, const AdjustmentScreen& screen) {
  Shell& sh = al.shell;
  al.align_error = 0;
  Adjustment adj{.value = screen.start_value, .log = {}};
  const DateTime started = sh.platform->clock->LocalDateTime();
  const std::string head = std::string(TargetNameOf(screen.target)) + " start " +
                           std::to_string(screen.start_value) + ":";
  Command(al, screen, kAlignStart);
  if (al.align_error != 0) {  // the failure has been shown and acknowledged
    WriteAlignLog(al, started, head + " start failed, not saved");
    return;
  }

  ClearScreen(ScreenOf(sh));
  DrawAdjustmentFrame(sh, screen);
  StartAnimation(al, screen);
  adj.value = screen.start_value;
  adj.pending = 0;

  for (;;) {
    al.align_error = 0;
    ShowRelativeValue(sh, screen.divisor, screen.low, screen.high, adj.value, adj.pending,
                      kMarkerValue);
    adj.pending = 0;
    // Not flushed first: a key left unread by a bus failure message is the
    // next key of the screen.
    PcKey key = ReadPcKey(*sh.platform);
    if (!key.extended && key.code == kKeyCtrlC) {
      InterruptKey(al, screen, adj, started, head);
      continue;
    }
    const ScreenKey* k = key.extended ? FindScreenKey(key.code) : nullptr;
    if (k == nullptr) continue;
    switch (k->kind) {
      case KeyKind::kHelp:
        HelpKey(al, screen);
        break;
      case KeyKind::kStep:
        StepKey(al, screen, *k, adj);
        break;
      case KeyKind::kSave:
        SaveKey(al, screen, adj);
        break;
      case KeyKind::kExit:
        if (ExitKey(al, screen, adj)) {
          WriteAlignLog(al, started, head + adj.log + (adj.saved_last ? "" : " not saved"));
          return;
        }
        break;
    }
  }
}

void LowPowerScreen(Aligner& al) { RunAdjustmentScreen(al, kLowPowerScreen); }
void CodedDeviationScreen(Aligner& al) { RunAdjustmentScreen(al, kCodedDeviationScreen); }
void DecryptedAudioScreen(Aligner& al) { RunAdjustmentScreen(al, kDecryptedAudioScreen); }
