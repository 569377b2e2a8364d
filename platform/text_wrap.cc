#include "platform/text_wrap.h"

#include <algorithm>

namespace {

bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of s that fill at most columns, never ending inside a character.
size_t BytesForColumns(std::string_view s, size_t columns) {
  size_t used = 0;
  size_t i = 0;
  while (i < s.size() && used < columns) {
    ++i;
    while (i < s.size() && Continues(s[i])) ++i;
    ++used;
  }
  return i;
}

void WrapLine(std::string_view line, std::string_view indent, size_t width, std::string& out) {
  const size_t lead_size = std::min(line.find_first_not_of(' '), line.size());
  // A lead of half the width or more would leave too little room for words:
  // such a line starts with the indent instead.
  const std::string_view lead =
      lead_size < width / 2 ? line.substr(0, lead_size) : indent.substr(0, width / 2);
  const std::string_view next_lead = lead.size() >= indent.size() ? lead : indent;
  const size_t room = width > next_lead.size() ? width - next_lead.size() : 1;

  std::string current(lead);
  size_t current_columns = lead.size();
  bool has_word = false;  // a word stands on the current line already
  size_t pos = lead_size;
  while (pos < line.size()) {
    size_t word_start = line.find_first_not_of(' ', pos);
    if (word_start == std::string_view::npos) {
      current.append(line.substr(pos));  // blanks at the end stay
      break;
    }
    std::string_view blanks = line.substr(pos, word_start - pos);
    size_t word_end = std::min(line.find(' ', word_start), line.size());
    std::string_view word = line.substr(word_start, word_end - word_start);
    pos = word_end;
    size_t columns = TerminalColumns(word);
    if (has_word && current_columns + blanks.size() + columns > width) {
      out += current + "\n";
      current.assign(next_lead);
      current_columns = next_lead.size();
      blanks = {};
      has_word = false;
    }
    current.append(blanks);
    current_columns += blanks.size();
    // A word that no line could hold is cut where the line ends.
    while (columns > 0 && current_columns + columns > width) {
      size_t fits = width > current_columns ? width - current_columns : room;
      size_t bytes = BytesForColumns(word, fits);
      out += current + std::string(word.substr(0, bytes)) + "\n";
      columns -= TerminalColumns(word.substr(0, bytes));
      word.remove_prefix(bytes);
      current.assign(next_lead);
      current_columns = next_lead.size();
    }
    current.append(word);
    current_columns += columns;
    has_word = true;
  }
  out += current;
}

}  // namespace

size_t TerminalColumns(std::string_view line) {
  return static_cast<size_t>(
      std::count_if(line.begin(), line.end(), [](char c) { return !Continues(c); }));
}

std::string WrapText(std::string_view text, std::string_view indent, size_t width) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t nl = text.find('\n', pos);
    WrapLine(text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos),
             indent, width, out);
    if (nl == std::string_view::npos) break;
    out += '\n';
    pos = nl + 1;
  }
  return out;
}
