// What the parameter editor holds while a page is open: the values as typed,
// not yet stored into the image, where the technician is on the page, and
// the text each row shows.
#ifndef PROG_EDITOR_STATE_H_
#define PROG_EDITOR_STATE_H_

#include <array>
#include <cstdint>
#include <string>

#include "codeplug/parameter_pages.h"

struct EditorState {
  int16_t mode = 1;  // current mode on the SuperMode page, 1 to N
  std::array<int16_t, kFieldValueCount> values{};  // by field number

  EditorPage page = kGlobalPage;
  int16_t field = 0;      // current field k
  int16_t field_row = 1;  // its row in the page's one sequence of value rows, k + 1
  int16_t mode_count = 1;        // N
  std::string mode_count_text = "001";  // the digits of N, edited on the Global page
  std::string mode_name;         // up to 8 characters: the name of the current mode
  // The two time fields of the ModeWide page (fields 3 and 4).
  std::array<int32_t, kTimeFieldCount> time_ms{};
  std::array<std::string, kTimeFieldCount> time_text{};
  // The value text of each row, by column (0 left, 1 right) and row.
  std::array<std::array<std::string, kPageRowCount>, kPageColumnCount> row_text{};
  int16_t text_pos = 0;  // text cursor inside the current text-entry field

  bool operator==(const EditorState&) const = default;
};

#endif  // PROG_EDITOR_STATE_H_
