/*
 * Passes what a served run owes the far side either straight over the link or, from a unit of the
 * fleet, as an event to the fleet's process, which holds the connection. Records and put-back
 * paths go one way; a save waits for its answer.
 */
#include "ctl/fleet_served.h"

#include <cstdio>
#include <cstdlib>

#include "ctl/ctl_serve.h"
#include "ctl/fleet_events.h"

void SendServedRecord(Ctl& ctl, std::optional<HistoryKind> kind, const std::string& far_path,
                      const HistoryEntry& entry, const ArchiveBytes* bytes) {
  if (ctl.io.link == nullptr) return;
  if (!InFleet(ctl)) return ServeRecord(*ctl.io.link, kind, far_path, entry, bytes);
  std::string line = HistoryIndexLine(entry);
  // The encoder would escape this line end into the field.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  // Null bytes travel as an empty field, which ForwardRecord turns back into null because the size
  // does not match an archive's.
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
  // Blocks until SaveForUnit answers on the unit's input; a closed pipe ends the wait with -1.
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
