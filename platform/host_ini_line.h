// The grammar of one HOST.INI line, for the programs that read the file and
// for rptinst, which writes it and changes lines in place: KEY = VALUE, a
// "#" at the start of the line or after a blank begins a comment, blanks
// (spaces and tabs) around the key and the value do not count. Keys are
// compared in any case by the callers; nothing here interprets a key.
#ifndef PLATFORM_HOST_INI_LINE_H_
#define PLATFORM_HOST_INI_LINE_H_

#include <string>
#include <string_view>

struct HostIniLine {
  // The line without its comment and the blanks at its ends; empty when
  // nothing is on it.
  std::string_view text;
  bool has_equals = false;  // text holds an "="
  std::string_view key;     // before the first "=", as written, blanks trimmed
  std::string_view value;   // after it, blanks trimmed
};

// Splits a line given without its line end ("\n", "\r\n").
HostIniLine SplitHostIniLine(std::string_view line);

// The line that sets key to value, without its line end: "KEY = VALUE".
std::string HostIniLineText(std::string_view key, std::string_view value);

// Whether a value would not read back as written: a blank at either end, or
// a "#" where it would begin a comment.
bool HostIniValueHasEndBlank(std::string_view value);
bool HostIniValueHasComment(std::string_view value);

#endif  // PLATFORM_HOST_INI_LINE_H_
