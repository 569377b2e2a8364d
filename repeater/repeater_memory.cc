#include "repeater/repeater_memory.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/bounded_read.h"
#include "platform/safe_file.h"
#include "repeater/memory_lock.h"
#include "repeater/virtual_repeater.h"

namespace {

std::string MemoryNotice(const VirtualRepeater& r, const std::string& what) {
  return "VIRTUAL.MEMORY = " + r.settings.memory_file + ": " + what;
}

void Warn(VirtualRepeater& r, const std::string& what) {
  (r.warnings != nullptr ? r.warnings : r.notices)->push_back(MemoryNotice(r, what));
}

// The memory from its file, read once the lock is ours: none or empty is a
// repeater fresh from the factory, 65536 bytes its memory, anything else not
// a memory file of ours.
void ReadLockedFile(VirtualRepeater& r) {
  std::string text;
  BoundedRead read = ReadBoundedFile(r.settings.memory_file, kRepeaterMemorySize, text);
  const bool none = read.status == BoundedReadStatus::kMissing ||
                    (read.status == BoundedReadStatus::kOk && text.empty());
  if (none || (read.status == BoundedReadStatus::kOk && text.size() == kRepeaterMemorySize)) {
    r.memory = none ? FactoryRepeaterMemory() : std::vector<uint8_t>(text.begin(), text.end());
    r.memory_file_usable = true;
    return;
  }
  if (!r.memory_file_usable) return;  // named already
  r.memory_file_usable = false;
  const bool wrong_size =
      read.status == BoundedReadStatus::kOk || read.status == BoundedReadStatus::kTooLarge;
  r.notices->push_back(MemoryNotice(r, wrong_size ? "not 65536 bytes, factory contents used"
                                                  : BoundedReadReason(read, kRepeaterMemorySize)));
  r.memory = FactoryRepeaterMemory();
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
  std::string text;
  BoundedRead read = ReadBoundedFile(path, kRepeaterMemorySize, text);
  if (read.status == BoundedReadStatus::kMissing) return;  // the first write-back makes it
  if (read.status == BoundedReadStatus::kNotRegular || read.status == BoundedReadStatus::kFailed) {
    r.memory_file_usable = false;
    r.notices->push_back(MemoryNotice(r, BoundedReadReason(read, kRepeaterMemorySize)));
    return;
  }
  // An empty file is a memory never written (earlier versions made one to lock).
  if (text.empty()) return;
  if (read.status == BoundedReadStatus::kTooLarge || text.size() != kRepeaterMemorySize) {
    // Not a memory file of ours: leave it as it is and start from the factory.
    r.memory_file_usable = false;
    r.notices->push_back(MemoryNotice(r, "not 65536 bytes, factory contents used"));
    return;
  }
  r.memory.assign(text.begin(), text.end());
}

bool TakeRepeaterMemory(VirtualRepeater& r) {
  r.memory_held_elsewhere = false;
  r.refusal.clear();
  if (r.settings.memory_file.empty() || r.memory_lock_fd >= 0) return true;  // ours already
  std::string held_by;
  switch (LockMemoryFile(r, held_by)) {
    case MemoryLock::kTaken:
      // Read afresh: another program may have saved since. What changed
      // here without the file (nothing had opened the line) stays.
      if (!r.memory_dirty) ReadLockedFile(r);
      return true;
    case MemoryLock::kInUse:
      r.memory_held_elsewhere = true;
      r.refusal = MemoryNotice(r, held_by);
      return false;
    case MemoryLock::kUnlocked:
      break;
  }
  return true;
}

bool GiveBackRepeaterMemory(VirtualRepeater& r) {
  if (r.memory_held_elsewhere) {
    r.memory_held_elsewhere = false;
    return true;
  }
  if (!SaveRepeaterMemory(r)) return false;  // still ours, unsaved
  UnlockMemoryFile(r);
  return true;
}

bool EndRepeaterMemory(VirtualRepeater& r) {
  bool saved = SaveRepeaterMemory(r);
  UnlockMemoryFile(r);
  return saved;
}

bool SaveRepeaterMemory(VirtualRepeater& r) {
  if (!r.memory_dirty || r.settings.memory_file.empty() || !r.memory_file_usable) return true;
  bool locked_here = false;
  if (r.memory_lock_fd < 0) {
    std::string held_by;
    MemoryLock lock = LockMemoryFile(r, held_by);
    if (lock == MemoryLock::kInUse) {
      Warn(r, "cannot write: " + held_by);
      return false;
    }
    locked_here = lock == MemoryLock::kTaken;
  }
  SafeWrite w;
  w.target = r.settings.memory_file;
  w.temp = r.settings.memory_file + ".XXXXXX";
  w.unique_temp = true;
  const Status written = WriteFileSafely(w, r.memory);
  const bool saved = written.ok();
  if (!saved) {
    Warn(r, "cannot write: " + written.reason());
  } else {
    r.memory_dirty = false;
    ++r.counters.memory_saves;
  }
  if (locked_here && saved) UnlockMemoryFile(r);
  return saved;  // still dirty on a failure: the next close or the end of the run tries again
}
