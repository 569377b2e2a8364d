// The text form: any text either parses into an archive or is refused with
// at least one problem, never anything else; an archive that came out of a
// parse writes out as text that parses back to the same bytes; and any
// input bytes taken as an archive go through export and import unchanged.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ctl/codeplug_text.h"
#include "fuzz/fuzz_support.h"

namespace {

void CheckRoundTrip(const ArchiveBytes& a, const char* what) {
  ArchiveBytes back{};
  std::vector<TextProblem> problems;
  FuzzCheck(CodeplugFromText(CodeplugToText(a), back, problems), what);
  FuzzCheck(back == a, "import of export changed the bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ArchiveBytes parsed{};
  parsed.fill(0xA5);
  const ArchiveBytes untouched = parsed;
  std::vector<TextProblem> problems;
  if (CodeplugFromText(text, parsed, problems)) {
    FuzzCheck(problems.empty(), "a parse that succeeded named problems");
    CheckRoundTrip(parsed, "the export of a parsed file does not parse");
  } else {
    FuzzCheck(!problems.empty(), "a refused file names no problem");
    FuzzCheck(parsed == untouched, "a refused file wrote into the archive");
  }
  ArchiveBytes raw{};
  std::copy_n(data, std::min(size, raw.size()), raw.begin());
  CheckRoundTrip(raw, "the export of raw bytes does not parse");
  return 0;
}
