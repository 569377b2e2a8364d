// Letter case and blanks as the files and command lines of this system know
// them: ASCII only, whatever the locale, so that a key or a name reads the
// same on every host.
#ifndef PLATFORM_ASCII_TEXT_H_
#define PLATFORM_ASCII_TEXT_H_

#include <string>
#include <string_view>

// a to z made A to Z; every other byte as it is.
std::string Upper(std::string_view s);
// A to Z made a to z; every other byte as it is.
std::string Lower(std::string_view s);
// s without the bytes of blanks at either end.
std::string_view Trim(std::string_view s, std::string_view blanks = " \t");

#endif  // PLATFORM_ASCII_TEXT_H_
