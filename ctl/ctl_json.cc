/*
 * Turns rptctl's results into JSON values and sends the finished document out. The builders work
 * only from their arguments and return a value; a verb puts such values into one document and
 * hands it to PrintJson, the one function here that writes. Pairs are written in the order they
 * are listed, because Json is the ordered kind. A value that is absent mostly becomes null and
 * keeps its key, so a reader finds the same keys each time.
 */
#include "ctl/ctl_json.h"

#include <cstdio>

#include "ctl/bus_result_names.h"
#include "ctl/fleet_events.h"

namespace {

struct KindName {
  DiffKind kind;
  const char* name;
};

constexpr KindName kDiffKinds[] = {
    {DiffKind::kChanged, "changed"},
    {DiffKind::kRemoved, "removed"},
    {DiffKind::kAdded, "added"},
    {DiffKind::kUnprogrammed, "unprogrammed"},
};

// A kind that is not in the table reads as "changed", so the caller never gets a null pointer.
const char* KindNameOf(DiffKind k) {
  for (const KindName& n : kDiffKinds) {
    if (n.kind == k) return n.name;
  }
  return "changed";
}

std::string Hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

}  // namespace

void PrintJson(Ctl& ctl, const Json& doc) {
  // Two blanks of indent, with text beyond ASCII written as it is. The replace handler puts U+FFFD
  // for bad bytes, where the default one would throw.
  const std::string text = doc.dump(2, ' ', false, Json::error_handler_t::replace);
  // In a fleet run the text goes out as an event, without the line end, and nothing is written to
  // this run's own output.
  if (InFleet(ctl)) return SendFleetEvent(ctl, FleetEventKind::kJson, {text});
  std::fprintf(ctl.io.out, "%s\n", text.c_str());
}

// Both arms are made Json by hand because the conditional operator needs one common type.
Json TextOrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

Json DiffJson(const std::vector<DiffLine>& lines) {
  Json out = Json::array();
  for (const DiffLine& d : lines) {
    out.push_back({{"kind", KindNameOf(d.kind)},
                   {"place", d.place},
                   {"from", TextOrNull(d.from)},
                   {"to", TextOrNull(d.to)},
                   {"text", DiffLineText(d)}});
  }
  return out;
}

Json LineGrantJson(const LineGrants& grants) {
  // Indexed by GrantState.
  static constexpr const char* kRealTime[] = {"off", "not asked", "granted", "not granted"};
  static constexpr const char* kWakeUp[] = {"off", "not asked", "held", "not held"};
  // The priority is given only when real time was granted; in the other states its key stays, with
  // null.
  const bool granted = grants.real_time == GrantState::kGranted;
  return {{"frames", grants.whole ? "whole" : "paced"},
          {"frames_from", grants.by_line ? "line" : "FRAMES"},
          {"real_time", kRealTime[static_cast<size_t>(grants.real_time)]},
          {"priority", granted ? Json(grants.priority) : Json(nullptr)},
          {"wake_up_latency", kWakeUp[static_cast<size_t>(grants.wake_up)]}};
}

Json TraceStatsJson(const TraceStats& s) {
  // The total is added up from the causes, so the two always agree: causes of 3 and 2 give 5
  // retries.
  int retries = 0;
  Json causes = Json::array();
  for (const auto& [code, n] : s.retries_by_cause) {
    retries += n;
    causes.push_back({{"code", code}, {"name", BusResultName(code)}, {"count", n}});
  }
  Json slowest = nullptr;
  if (s.slowest) {
    const TraceFrame& f = *s.slowest;
    // The first two bytes are the address, high byte first: 80 and 02 give "8002". A frame with
    // fewer has a null address.
    slowest = {{"line", f.line},
               {"address", f.bytes.size() >= 2 ? Json(Hex4(static_cast<uint16_t>(f.bytes[0] << 8 |
                                                                                f.bytes[1])))
                                              : Json(nullptr)},
               {"reads", f.Reads()},
               {"start_us", f.start_us},
               {"time_us", f.end_us - f.start_us},
               {"minimum_us", f.minimum_us},
               {"attempts", f.attempts},
               {"result", BusResultName(f.result)}};
  }
  return {{"frames", s.frames},
          {"writes", s.writes},
          {"reads", s.reads},
          {"others", s.others},
          {"attempts", s.attempts},
          {"retries", retries},
          {"retries_by_cause", causes},
          {"check_errors", s.check_errors},
          {"failed_frames", s.failed_frames},
          {"frame_time_us", s.frame_time_us},
          {"minimum_time_us", s.minimum_time_us},
          {"slowest", slowest}};
}

// Only a negative count of modes becomes null; a count of 0 is written as 0.
Json HistoryEntryJson(const HistoryEntry& e) {
  return {{"time", e.time},
          {"host", TextOrNull(e.host)},
          {"program", TextOrNull(e.program)},
          {"verb", e.verb},
          {"port", TextOrNull(e.port)},
          {"device", TextOrNull(e.device)},
          {"adapter", TextOrNull(e.adapter)},
          {"controller_version", TextOrNull(e.version)},
          {"checksum", TextOrNull(e.checksum)},
          {"modes", e.modes < 0 ? Json(nullptr) : Json(e.modes)},
          {"result", e.result},
          {"file", TextOrNull(e.file)}};
}
