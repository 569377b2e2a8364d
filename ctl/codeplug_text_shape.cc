#include "ctl/codeplug_text_shape.h"

#include <algorithm>
#include <string>

namespace {

// A key longer than this is shown by its start.
constexpr size_t kShownKeyLength = 24;
constexpr size_t kShownKeyStart = 10;

bool IsBareKeyCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '+' || c == ':';
}

struct Scanner {
  std::string_view text;
  size_t at = 0;
  int line = 1;
  bool any_key = false;
  // The dotted run being read: its parts, where it began, and whether a dot
  // waits for the next part.
  int parts = 0;
  size_t run_start = 0;
  size_t run_end = 0;
  int run_line = 0;
  bool after_dot = false;
  // The first run found too deep.
  int deep_parts = 0;
  int deep_line = 0;
  std::string deep_key;

  void EndRun() {
    if (parts > kMaxTextKeyDepth && deep_parts == 0) {
      deep_parts = parts;
      deep_line = run_line;
      std::string_view key = text.substr(run_start, run_end - run_start);
      deep_key = key.size() <= kShownKeyLength
                     ? std::string(key)
                     : std::string(key.substr(0, kShownKeyStart)) + "...";
    }
    parts = 0;
    after_dot = false;
  }

  // A part (a bare word or a string) from start to the scanner's place.
  void Part(size_t start, int start_line) {
    any_key = true;
    if (parts > 0 && after_dot) {
      ++parts;
    } else {
      EndRun();
      parts = 1;
      run_start = start;
      run_line = start_line;
    }
    run_end = at;
    after_dot = false;
  }

  bool Ahead(std::string_view s) const { return text.substr(at, s.size()) == s; }

  void Step() {
    if (text[at] == '\n') ++line;
    ++at;
  }

  // A string from its opening quote: basic or literal, on one line or on
  // several, as TOML reads it. One left open ends at its line's end (or the
  // text's), where the parser will name it.
  void SkipString() {
    const char quote = text[at];
    const std::string three(3, quote);
    const bool basic = quote == '"';
    if (Ahead(three)) {
      at += 3;
      while (at < text.size() && !Ahead(three)) {
        if (basic && text[at] == '\\' && at + 1 < text.size()) Step();
        Step();
      }
      at = std::min(at + 3, text.size());
      // Up to two quotes more belong to the string.
      for (int i = 0; i < 2 && at < text.size() && text[at] == quote; ++i) ++at;
      return;
    }
    ++at;
    while (at < text.size() && text[at] != quote && text[at] != '\n') {
      if (basic && text[at] == '\\' && at + 1 < text.size() && text[at + 1] != '\n') ++at;
      ++at;
    }
    if (at < text.size() && text[at] == quote) ++at;
  }

  void Run() {
    while (at < text.size() && deep_parts == 0) {
      const char c = text[at];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++at;
      } else if (c == '\n') {
        EndRun();
        Step();
      } else if (c == '#') {
        while (at < text.size() && text[at] != '\n') ++at;
      } else if (c == '.') {
        if (parts > 0 && !after_dot) {
          after_dot = true;
        } else {
          EndRun();
        }
        ++at;
      } else if (c == '"' || c == '\'') {
        const size_t start = at;
        const int start_line = line;
        SkipString();
        Part(start, start_line);
      } else if (IsBareKeyCharacter(c)) {
        const size_t start = at;
        while (at < text.size() && IsBareKeyCharacter(text[at])) ++at;
        Part(start, line);
      } else {
        EndRun();
        any_key = true;  // something the parser will have to judge
        ++at;
      }
    }
    EndRun();
  }
};

}  // namespace

bool CheckTextFormShape(std::string_view text, std::vector<TextProblem>& problems) {
  Scanner s;
  s.text = text;
  s.Run();
  if (s.deep_parts == 0) return true;
  problems.push_back({s.deep_line, s.deep_key,
                      std::to_string(s.deep_parts) + " levels deep; the form has " +
                          std::to_string(kMaxTextKeyDepth) + " at most"});
  return false;
}

bool CheckTextFormHasKeys(std::string_view text, std::vector<TextProblem>& problems) {
  Scanner s;
  s.text = text;
  s.Run();
  if (s.any_key) return true;
  problems.push_back({0, {}, "holds no key at all, so no codeplug"});
  return false;
}
