// A decoded bus trace (ctl/trace_decode.h) as rptctl trace prints it: the
// frames as a table, and the figures of a whole trace (--stats).
#ifndef CTL_TRACE_REPORT_H_
#define CTL_TRACE_REPORT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ctl/trace_decode.h"

// The frames as a table, one line each, sessions headed by their OPEN.
std::string FormatTraceFrames(const DecodedTrace& t);

struct TraceStats {
  int frames = 0;
  int reads = 0;
  int writes = 0;
  int others = 0;
  int attempts = 0;
  int failed_frames = 0;
  int check_errors = 0;
  int late_frames = 0;    // with a byte that went out late
  int resent_frames = 0;  // of them, sent again
  int resends = 0;
  std::vector<std::pair<int16_t, int>> retries_by_cause;  // by BusResult, in code order
  uint64_t frame_time_us = 0;
  uint64_t minimum_time_us = 0;
  std::optional<TraceFrame> slowest;  // the longest, named by its line in the trace
};

TraceStats TraceStatsOf(const DecodedTrace& t);
std::string FormatTraceStats(const TraceStats& s);

#endif  // CTL_TRACE_REPORT_H_
