/*
 * Both public functions run one byte-by-byte escaping loop and differ only in whether a newline
 * passes through.
 */
#include "platform/visible_text.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::string Visible(std::string_view text, bool keep_line_ends) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, 0x9B would be negative and its shift would index before kHexDigits.
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 0x20 && u < 0x7F) || (keep_line_ends && c == '\n')) {
      out += c;
      continue;
    }
    out += "\\x";
    out += kHexDigits[u >> 4];
    out += kHexDigits[u & 0xF];
  }
  return out;
}

}  // namespace

std::string VisibleText(std::string_view text) { return Visible(text, false); }

std::string VisibleLines(std::string_view text) { return Visible(text, true); }
