// What a run served to a far rptctl (ctl/ctl_serve.h) sends back over its
// connection, whether it runs alone or as a unit of the fleet form, where
// the fleet alone holds the connection and the unit sends through it.
#ifndef CTL_FLEET_SERVED_H_
#define CTL_FLEET_SERVED_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ctl/ctl_record.h"
#include "files/archive_record.h"
#include "files/history.h"
#include "files/history_index.h"

// In a unit's run, what a run served to a far rptctl sends over its
// connection: a history record just kept, the copy that puts the repeater
// back, an output (answered: false with why set, else the warning that
// rptprog there will not list it, or none). Outside the fleet form, straight
// over the connection.
void SendServedRecord(Ctl& ctl, std::optional<HistoryKind> kind, const std::string& far_path,
                      const HistoryEntry& entry, const ArchiveBytes* bytes);
void SendServedPutBack(Ctl& ctl, const std::string& far_path);
bool SaveThroughFleet(Ctl& ctl, std::string_view name, const std::string& data_directory,
                      std::span<const uint8_t> bytes, std::string& why, std::string& unlisted);

#endif  // CTL_FLEET_SERVED_H_
