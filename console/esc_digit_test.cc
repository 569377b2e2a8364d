/*
 * Runs typed keys through the Esc-and-digit filter on made-up times, so no test sleeps. The first
 * test compares the bytes that reach the keyboard; the second checks how far a held Esc shortens a
 * wait for input.
 */
#include "console/esc_digit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One key typed at a time (in ms after the start): a character, or an
// extended key's scan code with extended set.
struct Typed {
  int at_ms;
  uint8_t code;
  bool extended = false;
};

struct EscCase {
  const char* what;
  std::vector<Typed> typed;
  int looked_at_ms;             // when the keys are looked at last
  // An extended key takes two bytes here, 0 and then its scan code, so F1 is {0, kScanF1}.
  std::vector<uint8_t> handed;  // the keyboard's bytes then
};

constexpr uint8_t kEsc = kKeyEsc;

TEST(EscDigit, EscAndADigitWithinASecondAreAFunctionKey) {
  const EscCase cases[] = {
      {"Esc 1 is F1", {{0, kEsc}, {50, '1'}}, 60, {0, kScanF1}},
      {"Esc 9 is F9", {{0, kEsc}, {999, '9'}}, 999, {0, kScanF9}},
      {"Esc 0 is F10", {{0, kEsc}, {10, '0'}}, 20, {0, kScanF10}},
      {"a digit alone is itself", {{0, '1'}}, 0, {'1'}},
      {"an Esc waits for the key after it", {{0, kEsc}}, 999, {}},
      {"a second without a key gives the Esc", {{0, kEsc}}, 1000, {kEsc}},
      {"a digit after the second is a digit", {{0, kEsc}, {1200, '1'}}, 1200, {kEsc, '1'}},
      {"Esc twice is one Esc at once", {{0, kEsc}, {5, kEsc}}, 5, {kEsc}},
      {"Esc and a letter are both kept", {{0, kEsc}, {5, 'x'}}, 5, {kEsc, 'x'}},
      {"Esc and a function key are both kept",
       {{0, kEsc}, {5, kScanF2, true}}, 5, {kEsc, 0, kScanF2}},
      {"Esc Esc 1 is Esc and 1", {{0, kEsc}, {5, kEsc}, {6, '1'}}, 6, {kEsc, '1'}},
      {"Esc 1 Esc 0 is F1 F10",
       {{0, kEsc}, {1, '1'}, {2, kEsc}, {3, '0'}}, 3, {0, kScanF1, 0, kScanF10}},
      {"typed ahead in one go", {{0, kEsc}, {0, '5'}, {0, 'a'}}, 0, {0, kScanF5, 'a'}},
  };
  for (const EscCase& c : cases) {
    EscDigitKeys e;
    Keyboard k;
    for (const Typed& t : c.typed) {
      if (t.extended) {
        KeyboardPushExtended(e.typed, t.code);
      } else {
        KeyboardPushChar(e.typed, t.code);
      }
      // The filter runs after every key at that key's own time, because an Esc's second is counted
      // from the call that takes it in.
      PassEscDigitKeys(e, k, static_cast<uint64_t>(t.at_ms) * 1000);
    }
    // This last look brings no new key, so only the passing of time can release an Esc: one from 0
    // ms is still held at 999 and handed on at 1000.
    PassEscDigitKeys(e, k, static_cast<uint64_t>(c.looked_at_ms) * 1000);
    EXPECT_EQ(std::vector<uint8_t>(k.buffer.begin(), k.buffer.end()), c.handed) << c.what;
  }
}

TEST(EscDigit, AWaitForInputEndsWhenAHeldEscIsDue) {
  EscDigitKeys e;
  Keyboard k;
  EXPECT_EQ(EscDigitWaitMs(e, 0, 250), 250);
  KeyboardPushChar(e.typed, kEsc);
  PassEscDigitKeys(e, k, 0);
  EXPECT_EQ(EscDigitWaitMs(e, 0, 250), 250);
  EXPECT_EQ(EscDigitWaitMs(e, 900'000, 250), 100);
  // The 500 microseconds left are rounded up to 1 ms; rounded down to 0, the caller would poll
  // without sleeping until the Esc fell due.
  EXPECT_EQ(EscDigitWaitMs(e, 999'500, 250), 1);
  EXPECT_EQ(EscDigitWaitMs(e, 1'000'000, 250), 0);
  EXPECT_EQ(EscDigitWaitMs(e, 900'000, 0), 0);  // a look only stays a look
}

}  // namespace
