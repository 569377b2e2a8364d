// HOST.INI's COM1 or COM2 value that names the virtual repeater rather than
// a device: "virtual", or "virtual:" and an adapter model, any case, either
// followed by "#N" for unit N of several distinct virtual repeaters.
#ifndef PLATFORM_VIRTUAL_LINE_NAME_H_
#define PLATFORM_VIRTUAL_LINE_NAME_H_

#include <string>
#include <string_view>

// A line's setting that names the virtual repeater, taken apart: "virtual"
// or "virtual:" and an adapter model, any case, either followed by "#N" for
// unit N of several distinct virtual repeaters that run at once.
struct VirtualLineName {
  std::string model;  // in lower case; empty for plain "virtual"
  int unit = 0;       // 0 without "#N"; -1 when N is not 1 to kMaxVirtualUnit
};
constexpr int kMaxVirtualUnit = 999;
bool ParseVirtualLine(std::string_view what, VirtualLineName& name);
// Whether a line's setting names the virtual repeater (ParseVirtualLine);
// the model comes back in lower case.
bool IsVirtualLine(std::string_view what, std::string& model);

// The memory file of unit N ("virtual#N"): the file of VIRTUAL.MEMORY with
// "-N" before its extension, "repeater.mem" -> "repeater-3.mem", so that
// each unit keeps a memory of its own beside the others. Empty (factory
// contents each run) stays empty; unit 0 is the file itself.
std::string UnitMemoryFile(const std::string& memory_file, int unit);

#endif  // PLATFORM_VIRTUAL_LINE_NAME_H_
