// rptctl --json: one JSON document on the standard output, with the keys
// rptctl(1) lists, and the same exit status as without it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ctl/codeplug_fields.h"
#include "ctl/ctl_bus_test_fixture.h"

namespace {

using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;  // the keys in the order written
using Keys = std::vector<std::string>;

// The false turns exceptions off: bad text gives a discarded value, and the check then shows the
// output that would not parse.
Json Parse(const CtlRun& r) {
  Json doc = Json::parse(r.out, nullptr, false);
  EXPECT_FALSE(doc.is_discarded()) << r.out;
  return doc;
}

// The ordered kind of JSON keeps the keys as they were written, so comparing with these lists
// checks their order as well as their presence. The default kind would sort them and hide a change
// of order.
Keys KeysOf(const Json& j) {
  Keys out;
  for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(CtlJson, InfoAndProbe) {
  BusFolder f;
  CtlRun info = f.Run({"info", "--json"});
  EXPECT_EQ(info.code, kExitOk);
  Json i = Parse(info);
  EXPECT_EQ(KeysOf(i), (Keys{"folder", "install_file", "port", "device", "data_directory",
                             "drives", "history", "verify", "backup", "trace", "help_file",
                             "host_ini", "line"}));
  EXPECT_EQ(i["port"]["name"], "COM1");
  EXPECT_EQ(i["device"]["path"], "virtual");
  EXPECT_EQ(i["device"]["virtual"], true);
  EXPECT_EQ(i["history"]["folder"], "history");
  // Plain virtual keeps its paced bus; a test run asks for no real time.
  EXPECT_EQ(i["line"], Json::parse(R"({"frames": "paced", "frames_from": "line",
      "real_time": "not asked", "priority": null, "wake_up_latency": "not asked"})"));

  CtlRun probe = f.Run({"probe", "--json"});
  EXPECT_EQ(probe.code, kExitOk);
  Json p = Parse(probe);
  EXPECT_EQ(KeysOf(p), (Keys{"port", "device", "answers", "controller_version", "failure",
                             "line"}));
  EXPECT_EQ(p["answers"], true);
  EXPECT_EQ(p["controller_version"], "2.5");
  EXPECT_TRUE(p["failure"].is_null());
  EXPECT_EQ(p["line"]["frames"], "paced");

  // With the repeater's power off, the probe must still print a whole document beside its failing
  // exit status, with the reason in "failure".
  BusFolder off("VIRTUAL.POWER = off\n");
  CtlRun dead = off.Run({"probe", "--json"});
  EXPECT_EQ(dead.code, kExitBus);
  Json d = Parse(dead);
  EXPECT_EQ(d["answers"], false);
  EXPECT_EQ(d["failure"]["code"], 8);
  EXPECT_EQ(d["failure"]["name"], "no echo");
  // The address is a text of four hex digits, not a number.
  EXPECT_EQ(d["failure"]["address"], "8002");

  // HOST.INI decides both settings here: "frames_from" must name FRAMES instead of the line, and
  // real time must read "off", which is a different answer from "not asked" above.
  BusFolder set("COM1 = virtual:ftdi\nFRAMES = whole\nLATENCY = off\n");
  Json s = Parse(set.Run({"info", "--json"}));
  EXPECT_EQ(s["line"], Json::parse(R"({"frames": "whole", "frames_from": "FRAMES",
      "real_time": "off", "priority": null, "wake_up_latency": "off"})"));
  // info works out the line's settings without opening it, while probe opens it; the two must give
  // the same answer.
  Json sp = Parse(set.Run({"probe", "--json"}));
  EXPECT_EQ(sp["line"], s["line"]);
}

TEST(CtlJson, VerifyAndDiff) {
  BusFolder f;
  ASSERT_EQ(f.Run({"-q", "read", "-o", "R.UDT"}).code, kExitOk);
  CtlRun same = f.Run({"-q", "verify", "R.UDT", "--json"});
  EXPECT_EQ(same.code, kExitOk);
  Json s = Parse(same);
  EXPECT_EQ(KeysOf(s), (Keys{"port", "device", "file", "same", "first_differing_block", "modes",
                             "controller_version", "differences", "kept"}));
  EXPECT_EQ(s["same"], true);
  // With no difference the block is null, as 0 would name a real block, while the list of
  // differences is there but empty.
  EXPECT_TRUE(s["first_differing_block"].is_null());
  EXPECT_EQ(s["modes"]["repeater"], 4);
  EXPECT_TRUE(s["differences"].empty());

  // Mode n is in block n, after block 0, so with four modes block 4 is the last. Its byte 31 must
  // come back both as block 4 and as "Mode 4: byte 31".
  f.PokeMemory(kCodeplugBusAddress + 4 * kBlockSize + 31, 0x5A);  // last byte of the last block
  CtlRun differs = f.Run({"-q", "verify", "R.UDT", "--json"});
  EXPECT_EQ(differs.code, kExitDifferent);
  Json d = Parse(differs);
  EXPECT_EQ(d["same"], false);
  EXPECT_EQ(d["first_differing_block"], 4);
  ASSERT_EQ(d["differences"].size(), 1u);
  EXPECT_EQ(KeysOf(d["differences"][0]), (Keys{"kind", "place", "from", "to", "text"}));
  EXPECT_EQ(d["differences"][0]["kind"], "changed");
  EXPECT_EQ(d["differences"][0]["place"], "Mode 4: byte 31");
  EXPECT_EQ(d["differences"][0]["to"], "5A");
  // A verify that differs keeps what it read, and the document names that file.
  EXPECT_THAT(d["kept"].get<std::string>(), HasSubstr("-read.UDT"));

  ArchiveBytes b = Bytes(f.ReadFile("R.UDT"));
  // Lowering the count from 4 to 3 leaves the bytes of mode 4 in the file, yet it must be reported
  // as removed. That is the second difference, with nothing on its "to" side.
  b[kArchiveImageOffset + kModeCountByte] = 3;
  f.WriteFile("B.UDT", std::string(b.begin(), b.end()));
  CtlRun diff = f.Run({"diff", "R.UDT", "B.UDT", "--json"});
  EXPECT_EQ(diff.code, kExitDifferent);
  Json j = Parse(diff);
  EXPECT_EQ(KeysOf(j), (Keys{"a", "b", "same", "differences"}));
  ASSERT_EQ(j["differences"].size(), 2u);
  EXPECT_EQ(j["differences"][1]["kind"], "removed");
  EXPECT_EQ(j["differences"][1]["place"], "Mode 4");
  EXPECT_TRUE(j["differences"][1]["to"].is_null());
  // A file compared with itself: the same document, with the good exit status.
  CtlRun nodiff = f.Run({"diff", "R.UDT", "R.UDT", "--json"});
  EXPECT_EQ(nodiff.code, kExitOk);
  EXPECT_EQ(Parse(nodiff)["same"], true);
}

TEST(CtlJson, HistoryAndTraceStats) {
  BusFolder f;
  // One run gives both things looked at below: its record in the history and its trace in t.txt.
  ASSERT_EQ(f.Run({"-q", "read", "-o", "R.UDT", "--trace", "t.txt"}).code, kExitOk);
  CtlRun history = f.Run({"history", "--json"});
  EXPECT_EQ(history.code, kExitOk);
  Json h = Parse(history);
  EXPECT_EQ(KeysOf(h), (Keys{"folder", "records", "unindexed", "bad_lines"}));
  // Stops the test here when there is no record, since the lines after it look inside the first
  // one.
  ASSERT_EQ(h["records"].size(), 1u);
  EXPECT_EQ(KeysOf(h["records"][0]),
            (Keys{"time", "host", "program", "verb", "port", "device", "adapter",
                  "controller_version", "checksum", "modes", "result", "file"}));
  EXPECT_EQ(h["records"][0]["verb"], "read");
  EXPECT_EQ(h["records"][0]["modes"], 4);
  // An empty text in the record comes out as null, not as "".
  EXPECT_TRUE(h["records"][0]["host"].is_null());

  CtlRun trace = f.Run({"trace", "--stats", "--json", "t.txt"});
  EXPECT_EQ(trace.code, kExitOk);
  Json t = Parse(trace);
  // "cut_line" stands last because TraceStatsJson does not make it; the trace verb adds it to the
  // finished statistics.
  EXPECT_EQ(KeysOf(t), (Keys{"frames", "writes", "reads", "others", "attempts", "retries",
                             "retries_by_cause", "check_errors", "failed_frames", "frame_time_us",
                             "minimum_time_us", "slowest", "cut_line"}));
  // The codeplug is five blocks of 32 bytes, read a byte at a time, which makes 160 reads; with
  // the three others the run makes, 163.
  EXPECT_EQ(t["reads"], 3 + 5 * 32);
  EXPECT_EQ(KeysOf(t["slowest"]), (Keys{"line", "address", "reads", "start_us", "time_us",
                                        "minimum_us", "attempts", "result"}));
  EXPECT_GT(t["slowest"]["line"].get<int>(), 1);
  // A file that cannot be read is an error as without --json: no document.
  CtlRun missing = f.Run({"trace", "--json", "none.txt"});
  // The output must stay empty, so a script has to look at the exit status before it parses
  // anything.
  EXPECT_EQ(missing.code, kExitUsage);
  EXPECT_EQ(missing.out, "");
}

}  // namespace
