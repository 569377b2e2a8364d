// For rptctl's bus tests: a scratch folder whose COM1 is the virtual
// repeater, its memory in the folder's file so that each run, a fresh
// program, finds what the one before left.
#ifndef CTL_CTL_BUS_TEST_FIXTURE_H_
#define CTL_CTL_BUS_TEST_FIXTURE_H_

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "codeplug/codeplug_image.h"
#include "ctl/ctl_test_fixture.h"
#include "files/archive_record.h"
#include "files/history_index.h"
#include "protocol/bus_protocol.h"
#include "repeater/repeater_memory.h"

inline constexpr const char* kHostIni = "COM1 = virtual\nVIRTUAL.MEMORY = repeater.mem\n";

struct BusFolder : CtlFixture {
  explicit BusFolder(const std::string& extra = "") {
    WriteFile("HOST.INI", std::string(kHostIni) + extra);
    std::vector<uint8_t> m = FactoryRepeaterMemory();
    WriteFile("repeater.mem", std::string(m.begin(), m.end()));
  }
  std::string Memory() const { return ReadFile("repeater.mem"); }
  // The repeater's codeplug, blocks 0 to N.
  std::string Codeplug() const {
    std::string m = Memory();
    size_t n = static_cast<uint8_t>(m[kBlockCountBusAddress]);
    return m.substr(kCodeplugBusAddress, (n + 1) * kBlockSize);
  }
  void PokeMemory(size_t address, uint8_t value) {
    std::string m = Memory();
    m[address] = static_cast<char>(value);
    WriteFile("repeater.mem", m);
  }
  // The records in the history folder, by name; its index is not one.
  std::vector<std::string> History() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(Path("history"))) return names;
    for (const auto& e : std::filesystem::directory_iterator(Path("history"))) {
      if (e.path().filename() != "index.tsv") names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The history folder's index, read as rptctl history reads it.
inline HistoryIndex IndexOf(const BusFolder& f) {
  HistoryIndex index;
  const Status read = ReadHistoryIndex(f.Path("history"), index);
  EXPECT_TRUE(read.ok()) << read.reason();
  return index;
}

inline ArchiveBytes Bytes(const std::string& s) {
  ArchiveBytes a{};
  std::copy_n(s.begin(), kArchiveRecordSize, a.begin());
  return a;
}

#endif  // CTL_CTL_BUS_TEST_FIXTURE_H_
