// rptctl's trace decoder on any text: it decodes or names the first bad
// line, and whatever it decodes can be tabled and summed up.
#include <cstdint>
#include <string>
#include <string_view>

#include "ctl/ctl_files.h"
#include "ctl/trace_decode.h"
#include "ctl/trace_report.h"
#include "fuzz/fuzz_support.h"

// A trace as large as rptctl reads one.
FUZZ_INPUT_LIMIT(kMaxInputFileSize)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  DecodedTrace trace;
  TraceDecodeProblem problem;
  if (!DecodeBusTrace(text, trace, problem)) {
    FuzzCheck(problem.line >= 1, "a trace refused without its line");
    return 0;
  }
  FormatTraceFrames(trace);
  TraceStats stats = TraceStatsOf(trace);
  FuzzCheck(stats.failed_frames <= stats.frames, "more failed frames than frames");
  FuzzCheck(stats.attempts >= stats.frames, "fewer attempts than frames");
  FormatTraceStats(stats);
  return 0;
}
