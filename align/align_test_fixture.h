// For the alignment tests: a test platform whose COM1 is the virtual
// repeater, rptalign's globals, a scratch directory as the current directory
// (the help file copied in when asked for), and the bus trace read back as
// one entry per command: the bytes sent between an OPEN and its CLOSE.
#ifndef ALIGN_ALIGN_TEST_FIXTURE_H_
#define ALIGN_ALIGN_TEST_FIXTURE_H_

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "align/aligner.h"
#include "serial/serial_port.h"
#include "repeater/virtual_backend.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/test_platform.h"

using Frame = std::vector<uint8_t>;

// One open-send-close sequence as the trace shows it.
struct TracedCommand {
  bool opened = false;
  bool closed = false;
  std::vector<uint8_t> sent;  // every byte written to THR in between
};

// Stands between the program and the scripted keyboard: keeps every screen
// that reached the terminal, and lets a test change the world (the
// repeater's power, say) just before the program's n-th wait for a key.
class HookTerminal final : public Terminal {
 public:
  explicit HookTerminal(ScriptTerminal& keys) : keys_(keys) {}
  void Present(const Screen& s) override { presented.push_back(s); }
  void PollInput(Keyboard& k, int timeout_ms) override {
    if (timeout_ms > 0 && before_wait) before_wait(waits);
    if (timeout_ms > 0) ++waits;
    keys_.PollInput(k, timeout_ms);
  }
  void Bell() override { keys_.Bell(); }

  std::vector<Screen> presented;
  std::function<void(int)> before_wait;
  int waits = 0;

 private:
  ScriptTerminal& keys_;
};

struct AlignFixture {
  AlignFixture() {
    p.terminal = &hook;
    trace_path = dir + "/trace.txt";
    p.host.com = {"virtual", "virtual"};
    p.host.trace_file = trace_path;
    p.files.current_directory = dir;
  }

  // The shipped help file, from the source tree (found beside this file's
  // folder when the test runs outside ctest).
  void CopyHelpFile() {
    const char* src = std::getenv("RPT_SOURCE_DIR");
    std::string root =
        src ? src : std::filesystem::path(__FILE__).parent_path().parent_path().string();
    std::filesystem::copy_file(root + "/data/ZN4HELP.DTA", dir + "/ZN4HELP.DTA");
  }
  void PowerOff() { VirtualSettingsOf(p).power = false; }

  // The trace's events without their times.
  std::vector<std::string> Events() {
    FlushTrace(p.serial.trace);
    std::ifstream in(trace_path);
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) events.push_back(line.substr(line.find(' ') + 1));
    return events;
  }
  std::vector<TracedCommand> Commands() {
    std::vector<TracedCommand> commands;
    for (const std::string& e : Events()) {
      if (e.rfind("OPEN", 0) == 0) {
        commands.push_back({true, false, {}});
      } else if (commands.empty()) {
        continue;  // nothing before the first OPEN belongs to a command
      } else if (e == "CLOSE") {
        commands.back().closed = true;
      } else if (e.rfind("TX ", 0) == 0) {
        // A whole frame's bytes share one line.
        for (size_t at = 3; at + 2 <= e.size(); at += 3) {
          commands.back().sent.push_back(static_cast<uint8_t>(std::stoi(e.substr(at, 2), nullptr, 16)));
        }
      }
    }
    return commands;
  }
  // The frames sent, five bytes each, for a line with the repeater on it
  // (every attempt sends its whole frame).
  std::vector<Frame> Frames() {
    std::vector<Frame> frames;
    for (const TracedCommand& c : Commands()) {
      for (size_t i = 0; i + 5 <= c.sent.size(); i += 5)
        frames.emplace_back(c.sent.begin() + static_cast<long>(i),
                            c.sent.begin() + static_cast<long>(i + 5));
    }
    return frames;
  }
  VirtualRepeater& Repeater() { return *VirtualRepeaterOf(p, 0); }

  TestPlatform tp;
  Platform& p = tp.p;
  HookTerminal hook{tp.terminal};
  TempFolder folder{"rptalign"};
  std::string dir = folder.path;
  std::string trace_path;
  std::unique_ptr<Aligner> al = std::make_unique<Aligner>(p);
};

#endif  // ALIGN_ALIGN_TEST_FIXTURE_H_
