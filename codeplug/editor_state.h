// The parameter editor's state while it runs, kept beside the image because
// InitCodeplugBlocks resets the parts of it that belong to the image.
#ifndef CODEPLUG_EDITOR_STATE_H_
#define CODEPLUG_EDITOR_STATE_H_

#include <array>
#include <cstdint>

constexpr int kFieldValueCount = 12;

struct EditorState {
  int16_t mode = 1;  // current mode on the SuperMode page, 1 to N
  std::array<int16_t, kFieldValueCount> values{};  // by field number
};

#endif  // CODEPLUG_EDITOR_STATE_H_
