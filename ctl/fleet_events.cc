#include "ctl/fleet_events.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ctl/ctl_serve.h"

namespace {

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

void SendServedRecord(Ctl& ctl, std::optional<HistoryKind> kind, const std::string& far_path,
                      const HistoryEntry& entry, const ArchiveBytes* bytes) {
  if (ctl.io.link == nullptr) return;
  if (!InFleet(ctl)) return ServeRecord(*ctl.io.link, kind, far_path, entry, bytes);
  std::string line = HistoryIndexLine(entry);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  SendFleetEvent(ctl, FleetEventKind::kRecord,
                 {std::to_string(kind ? RecordKindByte(*kind) : kRecordLineOnly), far_path, line,
                  bytes != nullptr ? std::string(bytes->begin(), bytes->end()) : std::string()});
}

void SendServedPutBack(Ctl& ctl, const std::string& far_path) {
  if (ctl.io.link == nullptr) return;
  if (!InFleet(ctl)) return ServePutBack(*ctl.io.link, far_path);
  SendFleetEvent(ctl, FleetEventKind::kPutBack, {far_path});
}

bool SaveThroughFleet(Ctl& ctl, std::string_view name, const std::string& data_directory,
                      std::span<const uint8_t> bytes, std::string& why, std::string& unlisted) {
  SendFleetEvent(ctl, FleetEventKind::kSave,
                 {std::string(name), data_directory, std::string(bytes.begin(), bytes.end())});
  char* line = nullptr;
  size_t size = 0;
  const ssize_t n = ::getline(&line, &size, ctl.io.in);
  FleetEvent answer;
  const bool read =
      n > 0 && DecodeFleetEvent(std::string_view(line, static_cast<size_t>(n) - 1), answer);
  std::free(line);
  if (!read || answer.fields.size() != 2) {
    why = "the fleet did not answer";
    return false;
  }
  (answer.fields[0] == "1" ? unlisted : why) = answer.fields[1];
  return answer.fields[0] == "1";
}
