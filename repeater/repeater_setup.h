// A virtual repeater set up for a run, and what drives it: the line and
// echo (repeater/repeater_line.h), the frames it answers
// (repeater/repeater_frames.h) and its memory (repeater/repeater_memory.h).
#ifndef REPEATER_REPEATER_SETUP_H_
#define REPEATER_REPEATER_SETUP_H_

#include <string>
#include <vector>

#include "repeater/repeater_frames.h"
#include "repeater/repeater_line.h"
#include "repeater/repeater_memory.h"
#include "repeater/virtual_repeater.h"

// Sets the repeater up from its settings, reading VIRTUAL.MEMORY when given.
void InitVirtualRepeater(VirtualRepeater& r, const VirtualSettings& settings,
                         const LineSettings& pc_line, std::vector<std::string>& notices);

#endif  // REPEATER_REPEATER_SETUP_H_
