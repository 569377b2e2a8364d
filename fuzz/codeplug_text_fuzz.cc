// rptctl's text form. Bytes to text and back give the very bytes; any text
// either parses or names its problems, and a text that parses comes back the
// same through a second round. Input: one byte choosing the way, then an
// archive's bytes or a text. With bit 1 of that byte set: two archives, the
// second written against the first's text form gives it back with that
// text; or a text cut at its first NUL into a base and a file laid over it,
// read as one or refused with each problem in one of the two.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/codeplug_against.h"
#include "ctl/codeplug_overlay.h"
#include "ctl/codeplug_text.h"
#include "ctl/ctl_files.h"
#include "fuzz/fuzz_support.h"

// The way, then a text as large as rptctl reads one.
FUZZ_INPUT_LIMIT(1 + kMaxInputFileSize)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader in{{data, size}};
  const uint8_t way = in.Byte();
  const bool from_bytes = (way & 1) != 0;
  std::vector<TextProblem> problems;
  if ((way & 2) != 0 && from_bytes) {
    ArchiveBytes base{};
    ArchiveBytes unit{};
    for (ArchiveBytes* a : {&base, &unit}) {
      std::span<const uint8_t> part = in.Take(a->size());
      std::copy(part.begin(), part.end(), a->begin());
    }
    const std::vector<TextFile> files = {{"base.toml", CodeplugToText(base)}};
    std::string text;
    FuzzCheck(CodeplugToTextAgainst(unit, files, text, problems),
              "an archive cannot be written against a base");
    return 0;
  }
  if ((way & 2) != 0) {
    std::string_view all(reinterpret_cast<const char*>(in.rest.data()), in.rest.size());
    const size_t cut = std::min(all.find('\0'), all.size());
    const std::vector<TextFile> files = {
        {"base.toml", std::string(all.substr(0, cut))},
        {"site.toml", std::string(all.substr(std::min(cut + 1, all.size())))}};
    ArchiveBytes out{};
    if (CodeplugFromTexts(files, out, problems)) return 0;
    FuzzCheck(!problems.empty(), "files refused without a problem named");
    for (const TextProblem& p : problems) {
      if (p.line > 0)
        FuzzCheck(p.file == "base.toml" || p.file == "site.toml", "a line in no file");
    }
    return 0;
  }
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
