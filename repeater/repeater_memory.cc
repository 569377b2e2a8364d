#include "repeater/repeater_memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/safe_file.h"
#include "repeater/virtual_repeater.h"

namespace {

// The mode of the memory file, whoever runs the program.
constexpr int kMemoryFileMode = 0644;

std::string MemoryNotice(const VirtualRepeater& r, const std::string& what) {
  return "VIRTUAL.MEMORY = " + r.settings.memory_file + ": " + what;
}

}  // namespace

std::vector<uint8_t> FactoryRepeaterMemory() {
  std::vector<uint8_t> m(kRepeaterMemorySize, 0xFF);
  uint8_t* cp = m.data() + kCodeplugBusAddress;
  std::fill_n(cp, kCodeplugBusBytes, 0);
  // Global block: frequency range, mode count, Cloakwire and secure options.
  constexpr std::array<uint8_t, 9> kGlobal = {0, 0, 1, kFactoryModeCount, 1, 1, 0, 1, 0};
  std::copy(kGlobal.begin(), kGlobal.end(), cp);
  struct FactoryMode {
    char name[9];
    std::array<uint8_t, 8> options;  // bytes 8 to 15
    std::array<uint8_t, 4> tail;     // bytes 28 to 31
  };
  constexpr std::array<FactoryMode, kFactoryModeCount> kModes = {{
      {"RPT 1   ", {2, 1, 0, 1, 0, 2, 1, 1}, {0x12, 0x34, 0x00, 0x7F}},
      {"TALKARND", {0, 0, 1, 0, 1, 0, 2, 0}, {0x01, 0x02, 0x03, 0x04}},
      {"SITE B  ", {1, 1, 2, 1, 1, 1, 0, 1}, {0xA0, 0x0B, 0xFF, 0x10}},
      {"SECURE  ", {2, 0, 1, 0, 0, 2, 2, 1}, {0x55, 0xAA, 0x00, 0x01}},
  }};
  // The mode-wide bytes 22 to 27 (PTT order, delays, tones) are alike in
  // every mode record.
  constexpr std::array<uint8_t, 6> kModeWide = {3, 0x64, 0xC8, 1, 1, 0};
  for (size_t i = 0; i < kModes.size(); ++i) {
    uint8_t* block = cp + (i + 1) * 32;
    std::copy_n(kModes[i].name, 8, block);
    std::copy(kModes[i].options.begin(), kModes[i].options.end(), block + 8);
    std::copy(kModeWide.begin(), kModeWide.end(), block + 22);
    std::copy(kModes[i].tail.begin(), kModes[i].tail.end(), block + 28);
  }
  uint16_t sum = 0;
  for (size_t i = 2; i < size_t{kFactoryModeCount + 1} * 32; ++i) {
    sum = static_cast<uint16_t>(sum + cp[i]);
  }
  cp[0] = static_cast<uint8_t>(sum >> 8);
  cp[1] = static_cast<uint8_t>(sum & 0xFF);
  m[kVersionMajorBusAddress] = kFactoryVersionMajor;
  m[kVersionMinorBusAddress] = kFactoryVersionMinor;
  for (size_t t = 0; t < kAlignmentTargets.size(); ++t) {
    m[kAlignmentAddress + t] = kAlignmentTargets[t].factory;
  }
  return m;
}

void LoadRepeaterMemory(VirtualRepeater& r) {
  r.memory = FactoryRepeaterMemory();
  const std::string& path = r.settings.memory_file;
  if (path.empty()) return;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file yet: the first write-back makes it.
    if (errno != ENOENT) {
      r.memory_file_usable = false;
      r.notices->push_back(MemoryNotice(r, std::strerror(errno)));
    }
    return;
  }
  struct stat st {};
  std::vector<uint8_t> bytes(kRepeaterMemorySize);
  bool right_size = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    st.st_size == static_cast<off_t>(kRepeaterMemorySize);
  size_t got = 0;
  while (right_size && got < bytes.size()) {
    ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (!right_size || got != bytes.size()) {
    // Not a memory file of ours: leave it as it is and start from the factory.
    r.memory_file_usable = false;
    r.notices->push_back(MemoryNotice(r, "not 65536 bytes, factory contents used"));
    return;
  }
  r.memory = std::move(bytes);
}

bool SaveRepeaterMemory(VirtualRepeater& r) {
  if (!r.memory_dirty || r.settings.memory_file.empty() || !r.memory_file_usable) return true;
  SafeWrite w;
  w.target = r.settings.memory_file;
  w.temp = r.settings.memory_file + ".XXXXXX";
  w.unique_temp = true;
  w.mode = kMemoryFileMode;
  if (!WriteFileSafely(w, r.memory)) {
    r.notices->push_back(MemoryNotice(r, std::string("cannot write: ") + std::strerror(w.error)));
    return false;  // still dirty: the next close or the end of the run tries again
  }
  r.memory_dirty = false;
  ++r.counters.memory_saves;
  return true;
}
