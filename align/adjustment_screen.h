// The three adjustment screens of rptalign. The repeater keeps the value
// itself; the screen only counts the steps it sent and shows them on a scale,
// since the value is never read back. Leaving with a change not saved asks
// first.
#ifndef ALIGN_ADJUSTMENT_SCREEN_H_
#define ALIGN_ADJUSTMENT_SCREEN_H_

#include <cstdint>
#include <string_view>

#include "align/align_command.h"
#include "align/aligner_record.h"
#include "shell/help.h"

// The marker: a left-pointing triangle while the animation runs, a shade
// block afterwards (code page 437).
constexpr uint8_t kMarkerAnimation = 17;
constexpr uint8_t kMarkerValue = 177;

constexpr std::string_view kAccessingBus = "Accessing Serial Bus.            ";
constexpr std::string_view kTemporaryReset = "Temporary Reset Of Value-Not Saved";

// Where the pieces of an adjustment screen stand.
constexpr int kValueRow = 10;
constexpr int kValueLabelColumn = 32;
constexpr int kValueColumn = 50;
constexpr int kRangeRow = 16;
constexpr int kScaleRow = 17;

// One screen's constants.
struct AdjustmentScreen {
  AlignTarget target;
  ScreenNumber screen_number;
  HelpGroup help_group;
  HelpTopic help_topic;
  int16_t divisor;
  int16_t low;
  int16_t high;
  int16_t start_value;
  int16_t animation_from;
  uint16_t frame_ms;
  int16_t fast_steps;      // steps of F4 and F5
  uint16_t single_down_extra_ms;  // a further wait after F2's step down
};

extern const AdjustmentScreen kLowPowerScreen;
extern const AdjustmentScreen kCodedDeviationScreen;
extern const AdjustmentScreen kDecryptedAudioScreen;

// nearest(n / d), halves away from zero; d > 0.
int NearestQuotient(int n, int d);

// The scale of divisor d and range low to high: its width in columns and its
// left column.
struct ScaleGeometry {
  int width;
  int left;
};
ScaleGeometry ScaleOf(int divisor, int low, int high);

// Redraws the range labels and the scale, adds step to value, clamps it to
// the range, and draws the marker and "Relative Value = " with the value.
// Leaves light grey on black.
void ShowRelativeValue(Shell& sh, int16_t divisor, int16_t low, int16_t high, int16_t& value,
                       int16_t step, uint8_t marker);

// One adjustment screen from its table, from the start command to the return
// to the menu it was chosen from.
void RunAdjustmentScreen(Aligner& al, const AdjustmentScreen& screen);

void LowPowerScreen(Aligner& al);
void CodedDeviationScreen(Aligner& al);
void DecryptedAudioScreen(Aligner& al);

#endif  // ALIGN_ADJUSTMENT_SCREEN_H_
