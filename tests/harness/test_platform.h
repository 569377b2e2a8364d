// A platform for tests: a virtual clock, a terminal that types a script of
// keys, and the virtual repeater behind every "virtual" port. The script is
// typed one keystroke at a time, each only when the program waits for input
// with its buffer empty, as a technician types after looking at the screen; a
// group typed in one go stands for typing ahead.
//
// When the program waits for a key and the script has none left, the
// terminal throws ScriptEnded: RunScript() catches it, so a test can look at
// the screen of a program that is waiting.
#ifndef TESTS_HARNESS_TEST_PLATFORM_H_
#define TESTS_HARNESS_TEST_PLATFORM_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "shell/platform.h"
#include "console/terminal.h"

struct ScriptEnded {};

// One keystroke: a character, or an extended key by scan code.
struct Key {
  bool extended;
  uint8_t code;
};
constexpr Key Ch(char c) { return Key{false, static_cast<uint8_t>(c)}; }
constexpr Key Ext(uint8_t scan) { return Key{true, scan}; }
constexpr Key F(int n) { return Key{true, static_cast<uint8_t>(58 + n)}; }  // F1..F10
inline constexpr Key kEnter = Ch('\r');
inline constexpr Key kEsc = Ch('\x1b');
inline constexpr Key kTab = Ch('\t');
inline constexpr Key kBackspace = Ch('\b');
inline constexpr Key kUp = Ext(kScanUp);
inline constexpr Key kDown = Ext(kScanDown);
inline constexpr Key kLeft = Ext(kScanLeft);
inline constexpr Key kRight = Ext(kScanRight);
inline constexpr Key kShiftTab = Ext(kScanShiftTab);
inline constexpr Key kIns = Ext(kScanIns);
inline constexpr Key kDel = Ext(kScanDel);

class ScriptTerminal final : public Terminal {
 public:
  explicit ScriptTerminal(VirtualClock& clock) : clock_(clock) {}
  void Present(const Screen&) override { ++presents; }
  void PollInput(Keyboard& keyboard, int timeout_ms) override;
  void Bell() override { ++bells; }

  // Each key a keystroke of its own.
  void Press(std::initializer_list<Key> keys);
  void Press(std::span<const Key> keys);
  // Each character a keystroke of its own.
  void Type(std::string_view text);
  // All keys at once, as if typed ahead while the program was busy.
  void TypeAhead(std::initializer_list<Key> keys);
  // The technician waits ms before the next key: the program's wait for
  // input comes back with nothing once, that much later.
  void Pause(int ms);
  bool ScriptDone() const { return groups_.empty(); }

  int presents = 0;
  int bells = 0;

 private:
  struct Group {
    std::vector<uint8_t> bytes;
    uint64_t takes_us = 1000;  // a keystroke takes the technician a moment
  };
  void Add(std::vector<uint8_t> bytes) { groups_.push_back({std::move(bytes)}); }

  VirtualClock& clock_;
  std::deque<Group> groups_;
};

struct TestPlatform {
  TestPlatform();
  TestPlatform(const TestPlatform&) = delete;
  TestPlatform& operator=(const TestPlatform&) = delete;

  VirtualClock clock{1'000'000'000};
  ScriptTerminal terminal{clock};
  Platform p;
};

// Runs fn; true when it returned, false when it was left waiting for a key
// after the script ran out.
bool RunScript(const std::function<void()>& fn);

// The screen, for assertions.
std::string Text(const Platform& p, int col, int row, int len);
uint8_t AttrAt(const Platform& p, int col, int row);
uint8_t CharAt(const Platform& p, int col, int row);
// The whole screen as 25 lines of text, for failure messages.
std::string Dump(const Platform& p);

#endif  // TESTS_HARNESS_TEST_PLATFORM_H_
