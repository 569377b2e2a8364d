/*
 * Quotes single words for a POSIX shell and splits a command text into words without one.
 * Splitting is one pass over the text, steered by the open quote, if any, and by whether a word
 * has begun. On failure it gives the reason, and the list may already hold earlier words.
 */
#include "ctl/shell_words.h"

namespace {

// Characters a shell takes as they stand, anywhere in a word.
bool PlainWord(std::string_view w) {
  // Left bare, an empty word would vanish from the command line, so it has to be quoted.
  if (w.empty()) return false;
  for (char c : w) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("_./:=@%+,-").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

enum class Quote : uint8_t { kNone, kSingle, kDouble };

}  // namespace

std::string ShellQuoted(std::string_view word) {
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so each quote closes them, adds an escaped one
  // and opens them again: it's becomes 'it'\''s'.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string ShellWord(std::string_view word) {
  return PlainWord(word) ? std::string(word) : ShellQuoted(word);
}

bool SplitCommandWords(std::string_view text, std::vector<std::string>& words, std::string& why) {
  words.clear();
  std::string word;
  bool in_word = false;
  Quote quote = Quote::kNone;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote == Quote::kSingle) {
      if (c == '\'')
        quote = Quote::kNone;
      else
        word += c;
      continue;
    }
    if (quote == Quote::kDouble) {
      if (c == '"') {
        quote = Quote::kNone;
      } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
        word += text[++i];
      } else {
        word += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    // Set even for an opening quote, so that '' alone still gives an empty word.
    in_word = true;
    if (c == '\'') {
      quote = Quote::kSingle;
    } else if (c == '"') {
      quote = Quote::kDouble;
    } else if (c == '\\') {
      if (i + 1 >= text.size()) {
        why = "a backslash at the end";
        return false;
      }
      word += text[++i];
    } else {
      word += c;
    }
  }
  if (quote != Quote::kNone) {
    why = quote == Quote::kSingle ? "a ' left open" : "a \" left open";
    return false;
  }
  if (in_word) words.push_back(word);
  return true;
}
