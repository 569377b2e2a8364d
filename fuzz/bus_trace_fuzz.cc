// The bus trace decoder: any text decodes or is refused with the line
// named; whatever decodes gives frames whose figures add up.
#include <cstdint>
#include <string_view>

#include "ctl/trace_decode.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  DecodedTrace t;
  TraceDecodeProblem problem;
  if (!DecodeBusTrace(text, t, problem)) {
    FuzzCheck(problem.line > 0 && !problem.message.empty(), "a refused trace names no line");
    return 0;
  }
  TraceStats s = TraceStatsOf(t);
  int retries = 0;
  for (const auto& [code, n] : s.retries_by_cause) retries += n;
  FuzzCheck(s.frames == s.reads + s.writes + s.others, "frames do not add up");
  FuzzCheck(s.attempts >= s.frames, "fewer attempts than frames");
  FuzzCheck(s.attempts == s.frames + retries, "attempts are not frames and retries");
  FormatTraceFrames(t);
  FormatTraceStats(s);
  return 0;
}
