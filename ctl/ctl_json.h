// rptctl's --json answers: one document on the standard output, built with
// nlohmann-json, its keys in the order rptctl(1) lists them. The library is
// used without exceptions; a text that is not UTF-8 (a device name, say)
// has its bad bytes replaced instead of ending the program.
#ifndef CTL_CTL_JSON_H_
#define CTL_CTL_JSON_H_

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ctl/codeplug_diff.h"
#include "ctl/ctl.h"
#include "ctl/line_grants.h"
#include "ctl/trace_report.h"
#include "files/history_index.h"

using Json = nlohmann::ordered_json;

// The document, indented, with a line end.
void PrintJson(Ctl& ctl, const Json& doc);

// A text, or null when it is empty.
Json TextOrNull(const std::string& text);

// [{"kind": "changed", "place": ..., "from": ..., "to": ..., "text": ...}]
Json DiffJson(const std::vector<DiffLine>& lines);
Json TraceStatsJson(const TraceStats& s);
// How an open line is driven, as LineGrantLines shows it: {"frames": "whole"
// or "paced", "frames_from": "FRAMES" or "line", "real_time": "off", "not
// asked", "granted" or "not granted", "priority", "wake_up_latency": "off",
// "not asked", "held" or "not held"}.
Json LineGrantJson(const LineGrants& grants);
Json HistoryEntryJson(const HistoryEntry& e);

#endif  // CTL_CTL_JSON_H_
