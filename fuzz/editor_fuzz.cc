// The parameter editor on any codeplug image with any keys: no fault, the
// cursor stays on the screen (or just past its end, as the BIOS leaves it)
// and the current mode is one of the image's. Input: the Change/Create/View
// choice, the number of keys, the keys, then bytes laid over the default
// image from its start.
#include <algorithm>
#include <cstdint>

#include "codeplug/codeplug_image.h"
#include "fuzz/fuzz_support.h"
#include "prog/editor.h"
#include "prog/editor_state.h"
#include "prog/programmer_tables.h"
#include "shell/keys.h"

namespace {

constexpr size_t kMaxKeys = 2048;

}  // namespace

// The choice, the key count, the keys and an image.
FUZZ_INPUT_LIMIT(1 + 2 + (kMaxKeys - 1) + kImageSize)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader in{{data, size}};
  const auto page = static_cast<int16_t>(in.Byte() % 10);
  const size_t key_count = in.Word() % kMaxKeys;
  std::vector<Key> keys = KeysOf(in.Take(key_count));

  TestPlatform tp;
  tp.p.files.current_directory = FuzzScratchDir();
  Shell sh{&tp.p, &kProgrammerTables, {}};
  CodeplugImage im;
  EditorState ed;
  InitCodeplugBlocks(im, 0, kLastBlock, 0, kBlockSize - 1);
  std::span<const uint8_t> image = in.Take(kImageSize);
  std::copy(image.begin(), image.end(), im.bytes.begin());
  SetCursor(sh, 0);

  tp.terminal.Press(keys);
  RunScript([&] { EditParameters(sh, im, ed, page); });
  const Screen& s = tp.p.screen;
  FuzzCheck(s.cursor_col >= 1 && s.cursor_col <= kScreenColumns, "cursor column off the screen");
  FuzzCheck(s.cursor_row >= 1 && s.cursor_row <= kScreenRows + 1, "cursor row off the screen");
  FuzzCheck(ed.mode >= 1 && ed.mode <= kMaxModes, "current mode out of range");
  return 0;
}
