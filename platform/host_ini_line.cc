/*
 * Splits and builds HOST.INI lines; the splitting and the comment check share CommentAt, so they
 * agree on which "#" cuts a value.
 */
#include "platform/host_ini_line.h"

#include "platform/ascii_text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Where a comment begins; one inside a word (a device or directory name) is
// none.
size_t CommentAt(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '#' && (i == 0 || IsBlank(s[i - 1]))) return i;
  }
  return std::string_view::npos;
}

}  // namespace

HostIniLine SplitHostIniLine(std::string_view line) {
  HostIniLine out;
  // The comment goes first, so an "=" inside it never counts. With no comment, npos keeps the
  // whole line.
  out.text = Trim(line.substr(0, CommentAt(line)));
  // The first "=" divides: "TRACE = a = b" has the value "a = b".
  const size_t eq = out.text.find('=');
  if (eq == std::string_view::npos) return out;
  out.has_equals = true;
  out.key = Trim(out.text.substr(0, eq));
  out.value = Trim(out.text.substr(eq + 1));
  return out;
}

std::string HostIniLineText(std::string_view key, std::string_view value) {
  return std::string(key) + " = " + std::string(value);
}

bool HostIniValueHasEndBlank(std::string_view value) {
  return !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()));
}

bool HostIniValueHasComment(std::string_view value) {
  return CommentAt(value) != std::string_view::npos;
}
