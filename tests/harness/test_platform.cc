#include "tests/harness/test_platform.h"

#include "repeater/virtual_backend.h"

namespace {

void Append(std::vector<uint8_t>& bytes, Key k) {
  if (k.extended) bytes.push_back(0);
  bytes.push_back(k.code);
}

}  // namespace

void ScriptTerminal::PollInput(Keyboard& keyboard, int timeout_ms) {
  if (timeout_ms == 0) return;
  if (groups_.empty()) throw ScriptEnded{};
  clock_.Advance(groups_.front().takes_us);
  for (uint8_t b : groups_.front().bytes) keyboard.buffer.push_back(b);
  groups_.pop_front();
}

void ScriptTerminal::Pause(int ms) {
  groups_.push_back({{}, static_cast<uint64_t>(ms) * 1000u});
}

void ScriptTerminal::Press(std::initializer_list<Key> keys) {
  Press(std::span<const Key>(keys.begin(), keys.size()));
}

void ScriptTerminal::Press(std::span<const Key> keys) {
  for (Key k : keys) {
    std::vector<uint8_t> g;
    Append(g, k);
    Add(std::move(g));
  }
}

void ScriptTerminal::Type(std::string_view text) {
  for (char c : text) Add({static_cast<uint8_t>(c)});
}

void ScriptTerminal::TypeAhead(std::initializer_list<Key> keys) {
  std::vector<uint8_t> g;
  for (Key k : keys) Append(g, k);
  Add(std::move(g));
}

TestPlatform::TestPlatform() {
  p.terminal = &terminal;
  p.clock = &clock;
  // No test talks to a device of the machine it runs on, and the start-up
  // checks must not depend on which ones it has.
  p.host.com = {"virtual", "virtual"};
  // A test's pseudo-terminal leaves no lock file in the machine's own
  // folder; the tests of lock files name a folder of their own.
  p.serial.lock_directory.clear();
  UseVirtualRepeater(p);
}

bool RunScript(const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (const ScriptEnded&) {
    return false;
  }
}

std::string Text(const Platform& p, int col, int row, int len) {
  return RowText(p.screen, row, col, len);
}

uint8_t AttrAt(const Platform& p, int col, int row) { return CellAt(p.screen, col, row).attr; }

uint8_t CharAt(const Platform& p, int col, int row) { return CellAt(p.screen, col, row).ch; }

std::string Dump(const Platform& p) {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) {
    out += RowText(p.screen, row);
    out += '\n';
  }
  return out;
}
