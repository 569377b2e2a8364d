// How an open line is driven on this host, as `rptctl info` and `probe`
// show it: the form its frames go in (HOST.INI FRAMES), and what the host
// grants while it is open (LATENCY): real-time priority and the CPUs'
// wake-up latency held at 0. One label and value a line, each within 80
// columns.
#ifndef CTL_LINE_GRANTS_H_
#define CTL_LINE_GRANTS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host_config.h"
#include "serial/realtime.h"

using LabelledLines = std::vector<std::pair<std::string, std::string>>;

// Where a grant stands; the text and the JSON answer are both words for it.
enum class GrantState : uint8_t { kOff, kNotAsked, kGranted, kRefused };

struct LineGrants {
  bool whole = false;    // the frames go whole
  bool by_line = false;  // HOST.INI leaves the form to the line
  GrantState real_time = GrantState::kNotAsked;
  int priority = 0;      // while real_time is kGranted
  GrantState wake_up = GrantState::kNotAsked;
};

// whole: the frames go whole (as HOST.INI says, or by the line).
LineGrants LineGrantsOf(const HostConfig& host, bool whole, const LatencyGrants& g);
LabelledLines LineGrantLines(const LineGrants& grants);

// Whether frames to `device` go whole when HOST.INI leaves it to the line.
bool WholeFramesFor(const HostConfig& host, std::string_view device);

#endif  // CTL_LINE_GRANTS_H_
