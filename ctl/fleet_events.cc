/*
 * Turns fleet events into single lines and back, and writes them to the pipe of a unit's run.
 * Escaping keeps a raw tab or line end out of every field, so the reader can split at line ends
 * first and at tabs after.
 */
#include "ctl/fleet_events.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Holds each letter of FleetEventKind; a kind missing here would be encoded but refused by
// DecodeFleetEvent.
constexpr std::string_view kKinds = "GBFSCPJDQKERTW";

void AppendField(std::string& out, std::string_view field) {
  for (char c : field) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string EncodeFleetEvent(const FleetEvent& e) {
  std::string out(1, static_cast<char>(e.kind));
  for (const std::string& f : e.fields) {
    out += '\t';
    AppendField(out, f);
  }
  return out + '\n';
}

bool DecodeFleetEvent(std::string_view line, FleetEvent& e) {
  if (line.empty() || kKinds.find(line[0]) == std::string_view::npos) return false;
  if (line.size() > 1 && line[1] != '\t') return false;
  e = {};
  e.kind = static_cast<FleetEventKind>(line[0]);
  if (line.size() == 1) return true;
  std::string field;
  // Runs one past the end so that the last field is pushed too: "S" alone gives no fields, "S" and
  // a tab one empty field.
  for (size_t i = 2; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == '\t') {
      e.fields.push_back(field);
      field.clear();
      continue;
    }
    if (line[i] != '\\' || i + 1 == line.size()) {
      field += line[i];
      continue;
    }
    const char next = line[++i];
    field += next == 't' ? '\t' : next == 'n' ? '\n' : next;
  }
  return true;
}

void SendFleetEvent(Ctl& ctl, FleetEventKind kind, std::vector<std::string> fields) {
  const std::string line = EncodeFleetEvent({kind, std::move(fields)});
  size_t done = 0;
  while (done < line.size()) {
    // A pipe may take only part of a long line, so the rest is sent from done on.
    const ssize_t n = ::write(ctl.io.fleet_events, line.data() + done, line.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // Nobody hears this unit any more: it stops where it safely can.
    if (ctl.io.interrupted != nullptr) *ctl.io.interrupted = 1;
    return;
  }
}
