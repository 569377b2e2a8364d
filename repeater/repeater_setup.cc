/*
 * Builds the repeater in a fresh record and moves it over the caller's, so nothing of an earlier
 * run survives.
 */
#include "repeater/repeater_setup.h"

#include <utility>

void InitVirtualRepeater(VirtualRepeater& r, const VirtualSettings& settings,
                         const LineSettings& pc_line, std::vector<std::string>& notices) {
  VirtualRepeater fresh;
  fresh.settings = settings;
  fresh.notices = &notices;
  fresh.random.state = settings.seed;
  fresh.pc_line = pc_line;
  LoadRepeaterMemory(fresh);
  r = std::move(fresh);
}
