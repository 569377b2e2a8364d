/*
 * Prints messages, made visible first and wrapped after, so that the wrapping works on the text as
 * shown; two helpers work on single bytes.
 */
#include "installer/installer_texts.h"

#include "platform/text_wrap.h"
#include "platform/visible_text.h"

void Say(std::FILE* to, const std::string& text) {
  std::fprintf(to, "%s\n", WrapText(VisibleText(text)).c_str());
}

void Error(const std::string& message) { Say(stderr, "rptinst: " + message); }

void Warn(const std::string& message) { Say(stderr, "rptinst: warning: " + message); }

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string ControlIn(std::string_view s) {
  for (char c : s) {
    // Where char is signed, a byte such as 0x9B is negative and without the cast would count as
    // below 0x20.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return "holds the control character " + VisibleText({&c, 1});
  }
  return {};
}
