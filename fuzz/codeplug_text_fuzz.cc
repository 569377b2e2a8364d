// rptctl's text form. Bytes to text and back give the very bytes; any text
// either parses or names its problems, and a text that parses comes back the
// same through a second round. Input: one byte choosing the way, then an
// archive's bytes or a text.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/codeplug_text.h"
#include "ctl/ctl_files.h"
#include "fuzz/fuzz_support.h"

// The way, then a text as large as rptctl reads one.
FUZZ_INPUT_LIMIT(1 + kMaxInputFileSize)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader in{{data, size}};
  const bool from_bytes = (in.Byte() & 1) != 0;
  std::vector<TextProblem> problems;
  if (from_bytes) {
    ArchiveBytes bytes{};
    std::span<const uint8_t> part = in.Take(bytes.size());
    std::copy(part.begin(), part.end(), bytes.begin());
    ArchiveBytes back{};
    bool parsed = CodeplugFromText(CodeplugToText(bytes), back, problems);
    FuzzCheck(parsed, "the text form of an archive does not parse");
    FuzzCheck(back == bytes, "an archive through its text form changed");
    return 0;
  }
  std::string_view text(reinterpret_cast<const char*>(in.rest.data()), in.rest.size());
  ArchiveBytes out{};
  if (!CodeplugFromText(text, out, problems)) {
    FuzzCheck(!problems.empty(), "a text refused without a problem named");
    for (const TextProblem& p : problems) FormatTextProblem("fuzz.toml", p);
    return 0;
  }
  ArchiveBytes again{};
  std::vector<TextProblem> none;
  FuzzCheck(CodeplugFromText(CodeplugToText(out), again, none), "a parsed text, written again, does not parse");
  FuzzCheck(again == out, "a parsed text, written again, changed");
  return 0;
}
