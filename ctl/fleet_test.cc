// The fleet form in this process: every unit a fork running the single
// device verb on the virtual clock, each behind a virtual repeater of its
// own ("virtual#N", memory in repeater-N.mem), the fleet's output caught.
#include "ctl/fleet.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ctl/codeplug_fields.h"
#include "ctl/ctl_bus_test_fixture.h"
#include "ctl/ctl_files.h"
#include "files/history_index.h"
#include "repeater/repeater_memory.h"
#include "repeater/virtual_backend.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The factory codeplug with mode 1 named `name`.
ArchiveBytes Renamed(const BusFolder& f, const std::string& name) {
  std::string memory = f.Memory();
  ArchiveBytes a = DefaultArchive();
  std::copy_n(memory.begin() + kCodeplugBusAddress, kImageSize, a.begin());
  for (size_t i = 0; i < 8; ++i)
    a[kBlockSize + i] = static_cast<uint8_t>(i < name.size() ? name[i] : ' ');
  return a;
}

void Write(BusFolder& f, const std::string& name, const ArchiveBytes& a) {
  f.WriteFile(name, std::string(a.begin(), a.end()));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The table's row of a device: its words.
std::vector<std::string> Row(const std::string& out, const std::string& device) {
  for (const std::string& line : Lines(out)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.size() > 1 && w[1] == device) return w;
  }
  return {};
}

// Each unit programmed, read back and recorded as its own; the table says
// so, and the one unit not named keeps what it held.
TEST(Fleet, EveryUnitIsProgrammedWithItsOwnCopyReadBackAndRecords) {
  BusFolder f;
  const std::string untouched = f.Memory();
  Write(f, "NEW.UDT", Renamed(f, "SITE A"));
  CtlRun r = f.Run({"program", "--yes", "NEW.UDT", "--device", "virtual#1", "--device",
                    "virtual:ftdi#2", "--device", "virtual#3"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Changes on virtual-1, virtual-ftdi-2 and virtual-3 (repeater -> "
                               "file NEW.UDT):\n  Mode 1 name: \"RPT 1\" -> \"SITE A\"\n"));
  std::vector<std::string> row = Row(r.out, "virtual#1");
  ASSERT_EQ(row.size(), 7u) << r.out;
  EXPECT_EQ(row[2] + " " + row[3] + " " + row[4] + " " + row[6], "virtual 2.5 done same");
  EXPECT_EQ(Row(r.out, "virtual:ftdi#2")[2], "ftdi");
  EXPECT_EQ(Row(r.out, "virtual#3").back(), "same");
  EXPECT_EQ(f.Memory(), untouched);
  for (const char* unit : {"virtual#1", "virtual#2", "virtual#3"}) {
    CtlRun v = f.Run({"-q", "verify", "NEW.UDT", "--device", unit});
    EXPECT_EQ(v.code, kExitOk) << unit << v.err;
  }
  // One line a unit and event without a terminal, each named by its unit.
  EXPECT_THAT(r.err, HasSubstr("virtual-ftdi-2: Programming block 1 of 5\n"));
  EXPECT_THAT(r.err, HasSubstr("rptctl: virtual-3: programmed and verified: the repeater holds "
                               "NEW.UDT\n"));

  HistoryIndex index = IndexOf(f);
  ASSERT_EQ(index.entries.size(), 6u);
  for (const char* device : {"virtual#1", "virtual:ftdi#2", "virtual#3"}) {
    std::vector<std::string> results;
    for (const HistoryEntry& e : index.entries) {
      if (e.device != device) continue;
      results.push_back(e.result);
      EXPECT_EQ(e.adapter, std::string(device) == "virtual:ftdi#2" ? "ftdi" : "virtual");
      EXPECT_TRUE(f.Exists("history/" + e.file)) << e.file;
    }
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<std::string>{"before", "verified"})) << device;
  }
}

// One unit's repeater holds the busy line once programming starts, and one
// device is not there: each ends as it would alone, the fleet with the
// highest status, and the unit whose programming failed gets its line to
// put it back again at the end.
TEST(Fleet, TheStatusIsTheHighestOfAnyUnitAndAFailedOneCanBePutBack) {
  BusFolder f;
  Write(f, "NEW.UDT", Renamed(f, "SITE A"));
  f.before_transfer = [](BusHost& p, std::string_view action) {
    if (p.host.com[0] == "virtual#2" && action == "Programming")
      VirtualRepeaterOf(p, 0)->settings.busy = VirtualBusy::kAfterWrite;
  };
  CtlRun r = f.Run({"program", "--yes", "NEW.UDT", "--device", "virtual#1", "--device", "virtual#2",
                    "--device", "/nonexistent/ttyUSB9"});
  EXPECT_EQ(r.code, kExitLine) << r.err;
  EXPECT_EQ(Row(r.out, "virtual#1")[4], "done");
  EXPECT_EQ(Row(r.out, "virtual#2")[4], "bus");
  EXPECT_EQ(Row(r.out, "/nonexistent/ttyUSB9")[4], "no");
  EXPECT_THAT(r.out, HasSubstr("bus failure (3)"));
  EXPECT_THAT(r.err, HasSubstr("rptctl: ttyUSB9: COM1 = /nonexistent/ttyUSB9: missing"));
  EXPECT_THAT(r.err, HasSubstr("rptctl: virtual-2: bus failure: "));
  EXPECT_THAT(r.err, Not(HasSubstr("interrupted, units")));

  const std::string marker = "  to put back what virtual-2 held:\n    ";
  const size_t at = r.err_raw.find(marker);
  ASSERT_NE(at, std::string::npos) << r.err_raw;
  std::string command = r.err_raw.substr(at + marker.size());
  command = command.substr(0, command.find('\n'));
  EXPECT_EQ(command.rfind("rptctl -C " + f.dir + " --device 'virtual#2' restore history/", 0), 0u)
      << command;
  f.before_transfer = nullptr;
  CtlRun back = f.Run(
      {"-q", "restore", "--yes", command.substr(command.rfind(' ') + 1), "--device", "virtual#2"});
  EXPECT_EQ(back.code, kExitOk) << back.err;
  EXPECT_EQ(f.Run({"-q", "verify", "--device", "virtual#2", "NEW.UDT"}).code, kExitDifferent);
}

// {device} and {n} make each unit's own names: its output, its input; a
// name that would be one file for all, or an input missing for one unit,
// is refused before any unit starts.
TEST(Fleet, EachUnitFindsItsOwnFilesByItsNameOrNumber) {
  BusFolder f;
  CtlRun r = f.Run({"-q", "read", "-o", "{device}.toml", "--device", "virtual#1", "--device",
                    "virtual:cp210x#2"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(f.Exists("virtual-1.toml"));
  EXPECT_TRUE(f.Exists("virtual-cp210x-2.toml"));
  r = f.Run({"-q", "read", "-o", "UNIT{n}.UDT", "--device", "virtual#1", "--device", "virtual#2"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_TRUE(f.Exists("UNIT1.UDT"));
  EXPECT_TRUE(f.Exists("UNIT2.UDT"));

  // Each unit its own bus trace too.
  r = f.Run({"-q", "--trace", "bus-{n}.trace", "read", "-o", "{n}.toml", "--device", "virtual#1",
             "--device", "virtual#2"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_THAT(f.ReadFile("bus-2.trace"), HasSubstr("COM1 = virtual#2"));
  EXPECT_THAT(f.ReadFile("bus-1.trace"), Not(HasSubstr("virtual#2")));

  const size_t records = f.History().size();
  r = f.Run({"read", "-o", "ONE.UDT", "--device", "virtual#1", "--device", "virtual#2"});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_THAT(r.err, HasSubstr("-o ONE.UDT: with several devices the name needs {device} or {n}"));
  r = f.Run({"--trace", "bus.trace", "read", "-o", "{n}.UDT", "--device", "virtual#1", "--device",
             "virtual#2"});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_THAT(r.err, HasSubstr("the bus trace bus.trace: with several devices its name needs"));
  r = f.Run({"verify", "-", "--device", "virtual#1", "--device", "virtual#2"});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_THAT(r.err, HasSubstr("- (the standard input) can be read only once"));

  // Unit 1's own text form over the base; unit 2's is missing.
  f.WriteFile("site-virtual-1.toml", "[[mode]]\nnumber = 1\nname = \"HILL 1\"\n");
  f.WriteFile("site-virtual-2.toml", "[[mode]]\nnumber = 1\nname = \"HILL 2\"\n");
  ASSERT_EQ(f.Run({"-q", "export", "UNIT1.UDT", "-o", "base.toml"}).code, kExitOk);
  r = f.Run({"program", "--yes", "base.toml", "site-{device}.toml", "--device", "virtual#1",
             "--device", "virtual#3"});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_THAT(r.err, HasSubstr("site-virtual-3.toml"));
  EXPECT_EQ(f.History().size(), records) << "nothing was started";

  r = f.Run({"program", "--yes", "base.toml", "site-{device}.toml", "--device", "virtual#1",
             "--device", "virtual#2"});
  ASSERT_EQ(r.code, kExitOk) << r.err;
  EXPECT_THAT(r.out, HasSubstr("Changes on virtual-1 (repeater -> file base.toml + "
                               "site-{device}.toml):\n  Mode 1 name: \"RPT 1\" -> \"HILL 1\""));
  EXPECT_THAT(r.out, HasSubstr("Changes on virtual-2 (repeater -> file"));
  EXPECT_EQ(
      f.Run({"-q", "verify", "base.toml", "site-{device}.toml", "--device", "virtual#2"}).code,
      kExitOk);
}

// A list file stands for the options; one device named twice, by any two
// names, stops the run before anything starts.
TEST(Fleet, AListOfDevicesAndOneDeviceNamedTwice) {
  BusFolder f;
  f.WriteFile("bench.txt", "# left to right\nvirtual#1\n\nvirtual:ftdi#2  # loose cable\n");
  ASSERT_EQ(f.Run({"-q", "read", "-o", "HELD.UDT"}).code, kExitOk);
  CtlRun r = f.Run({"-q", "verify", "--devices", "bench.txt", "HELD.UDT"});
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(Row(r.out, "virtual:ftdi#2").back(), "same");

  f.WriteFile("bench.txt", "virtual#1\nvirtual:pl2303#1\n");
  const size_t records = f.History().size();
  r = f.Run({"read", "--devices", "bench.txt", "-o", "{n}.toml"});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_THAT(r.err, HasSubstr("bench.txt line 1 and bench.txt line 2 are one device "
                               "(virtual#1); nothing was started"));
  EXPECT_EQ(f.History().size(), records);
  r = f.Run({"probe", "--device", "virtual#1", "--device", "virtual#2"});
  EXPECT_EQ(r.code, kExitUsage);
  EXPECT_THAT(r.err, HasSubstr("only read, program and verify"));
}

// The question is asked once, after every unit's changes; no programs
// nothing anywhere. A dry run shows them and stops.
TEST(Fleet, TheQuestionIsAskedOnceForTheWholeFleet) {
  BusFolder f;
  Write(f, "NEW.UDT", Renamed(f, "SITE A"));
  CtlRun r =
      f.Run({"program", "--dry-run", "NEW.UDT", "--device", "virtual#1", "--device", "virtual#2"});
  EXPECT_EQ(r.code, kExitDifferent);
  EXPECT_EQ(Row(r.out, "virtual#2")[4], "would");
  EXPECT_TRUE(f.History().empty());

  f.answer = "n\n";
  r = f.Run({"program", "NEW.UDT", "--device", "virtual#1", "--device", "virtual#2"}, true);
  EXPECT_EQ(r.code, kExitUsage);
  const std::string question =
      "Program NEW.UDT into the repeaters on virtual-1 and virtual-2? [y/N]";
  ASSERT_THAT(r.err, HasSubstr(question));
  EXPECT_EQ(r.err.find(question), r.err.rfind(question)) << "asked once";
  EXPECT_LT(r.out.find("Changes on virtual-1 and virtual-2"), r.out.find("n  device"));
  EXPECT_TRUE(f.History().empty());

  f.answer = "y\n";
  r = f.Run({"-q", "program", "NEW.UDT", "--device", "virtual#1", "--device", "virtual#2"}, true);
  EXPECT_EQ(r.code, kExitOk) << r.err;
  EXPECT_EQ(Row(r.out, "virtual#1")[4], "done");
}

// verify names each unit's differences by its unit; with --json one
// document holds every unit's row and its own answer.
TEST(Fleet, VerifyTellsWhichUnitDiffers) {
  BusFolder f;
  ASSERT_EQ(f.Run({"-q", "read", "-o", "HELD.UDT"}).code, kExitOk);
  std::string two = f.Memory();
  two[kCodeplugBusAddress + kBlockSize] = 'Z';
  f.WriteFile("repeater-2.mem", two);
  CtlRun r = f.Run({"-q", "verify", "HELD.UDT", "--device", "virtual#1", "--device", "virtual#2"});
  EXPECT_EQ(r.code, kExitDifferent);
  EXPECT_THAT(r.out, HasSubstr("virtual-2: Differences (file HELD.UDT -> repeater on COM1):\n"
                               "virtual-2:   Mode 1 name: \"RPT 1\" -> \"ZPT 1\"\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("virtual-1: ")));
  EXPECT_EQ(Row(r.out, "virtual#2").back(), "differs");

  r = f.Run(
      {"-q", "verify", "--json", "HELD.UDT", "--device", "virtual#1", "--device", "virtual#2"});
  EXPECT_EQ(r.code, kExitDifferent);
  nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << r.out;
  ASSERT_EQ(doc["units"].size(), 2u);
  EXPECT_EQ(doc["units"][0]["device"], "virtual#1");
  EXPECT_EQ(doc["units"][0]["answer"]["same"], true);
  EXPECT_EQ(doc["units"][1]["status"], 1);
  EXPECT_EQ(doc["units"][1]["answer"]["differences"][0]["place"], "Mode 1 name");
}

// One device: its {device} is the one HOST.INI or --device names.
TEST(Fleet, OneDeviceFillsInItsOwnName) {
  BusFolder f;
  ASSERT_EQ(f.Run({"-q", "read", "-o", "{device}-{n}.toml"}).code, kExitOk);
  EXPECT_TRUE(f.Exists("virtual-1.toml"));
  ASSERT_EQ(f.Run({"-q", "read", "-o", "{device}.toml", "--device", "virtual:ch341#4"}).code,
            kExitOk);
  EXPECT_TRUE(f.Exists("virtual-ch341-4.toml"));
  CtlRun info = f.Run({"info", "--device", "virtual:ch341#4"});
  EXPECT_THAT(info.out, HasSubstr("the virtual repeater unit 4, memory in repeater-4.mem"));
  CtlRun bad = f.Run({"probe", "--device", "virtual#0"});
  EXPECT_EQ(bad.code, kExitUsage);
  EXPECT_THAT(bad.err, HasSubstr("--device virtual#0: no such virtual unit (#1 to #999)"));
}

}  // namespace
