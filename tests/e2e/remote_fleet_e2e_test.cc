// Several repeaters on one far computer: the fleet form through rptctl
// --remote and the stand-in for ssh. The far rptctl runs every unit there;
// the files each unit reads and writes are this computer's, every unit's
// history records come back here, and Ctrl+C here stops every unit there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/remote_fixture.h"
#include "tests/harness/line_width.h"

namespace {

class RemoteFleet : public RemoteFixture {
 protected:
  // A unit's own name for mode 1, in a text form of its own here.
  void SiteFile(int n) {
    WriteWholeFile(near + "/site-" + std::to_string(n) + ".toml",
                   "[[mode]]\nnumber = 1\nname = \"HILL " + std::to_string(n) + "\"\n");
  }
  int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // The far folder's files beyond its set-up, history and units' memories.
  std::vector<std::string> Stray() const {
    std::vector<std::string> out;
    for (const std::string& f : StrayFarFiles()) {
      if (f.rfind("repeater-", 0) != 0) out.push_back(f);
    }
    return out;
  }
};

TEST_F(RemoteFleet, EveryUnitThereWithItsOwnFilesHereAndItsRecordsBack) {
  FarRepeater(1);
  ASSERT_EQ(RunThere({"-q", "read", "-o", near + "/base.toml"}).code, 0) << last.err;
  SiteFile(1);
  SiteFile(2);
  RunRemote({"program", "--yes", "base.toml", "site-{n}.toml", "--device", "virtual#1",
             "--device", "virtual:ftdi#2"});
  ASSERT_EQ(last.code, 0) << last.err;
  EXPECT_NE(last.out.find("Changes on virtual-1 (repeater -> file base.toml + site-{n}.toml):\n"),
            std::string::npos)
      << last.out;
  EXPECT_NE(last.out.find("  Mode 1 name: \"RPT 1\" -> \"HILL 2\"\n"), std::string::npos)
      << last.out;
  EXPECT_NE(last.out.find("2  virtual:ftdi#2  ftdi     2.5      done"), std::string::npos)
      << last.out;
  EXPECT_NE(Unwrapped(last.err).find("rptctl: virtual-ftdi-2: kept what the repeater held (5 "
                                     "blocks) in history/"),
            std::string::npos)
      << last.err;
  EXPECT_NE(last.err.find(" on hill3"), std::string::npos) << last.err;
  for (int n : {1, 2}) {
    const std::string device = n == 1 ? "virtual#1" : "virtual:ftdi#2";
    EXPECT_EQ(RunThere({"-q", "verify", "--device", device, near + "/base.toml",
                        near + "/site-" + std::to_string(n) + ".toml"})
                  .code,
              0)
        << device;
  }
  // Each unit's two records here, named with the host and the unit's device.
  std::vector<std::string> lines = IndexLines(near);
  ASSERT_EQ(lines.size(), 4u);
  for (const char* device : {"\tvirtual#1\t", "\tvirtual:ftdi#2\t"}) {
    int before = 0, verified = 0;
    for (const std::string& l : lines) {
      if (l.find(device) == std::string::npos) continue;
      EXPECT_NE(l.find("\thill3\t"), std::string::npos) << l;
      before += l.find("\tbefore\t") != std::string::npos ? 1 : 0;
      verified += l.find("\tverified\t") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(before, 1) << device;
    EXPECT_EQ(verified, 1) << device;
  }

  // A read of each unit writes each unit's file here, none there.
  RunRemote({"-q", "read", "-o", "{device}.toml", "--device", "virtual#1", "--device",
             "virtual:ftdi#2"});
  ASSERT_EQ(last.code, 0) << last.err;
  EXPECT_NE(SlurpFile(near + "/virtual-1.toml").find("name = \"HILL 1\""), std::string::npos);
  EXPECT_NE(SlurpFile(near + "/virtual-ftdi-2.toml").find("name = \"HILL 2\""), std::string::npos);
  EXPECT_TRUE(Stray().empty()) << testing::PrintToString(Stray());
}

// Ctrl+C here: every unit there stops after its block, and each line that
// puts one back names this computer's way to it and the unit's device.
TEST_F(RemoteFleet, CtrlCHereStopsEveryUnitThere) {
  FarRepeater(20);
  ASSERT_EQ(RunThere({"-q", "read", "-o", near + "/base.toml"}).code, 0) << last.err;
  SiteFile(1);
  SiteFile(2);
  last = Launch(Remote({"program", "--yes", "base.toml", "site-{n}.toml", "--device",
                        "virtual#1", "--device", "virtual#2"}),
                {}, "virtual-2: Programming block 3 of");
  ASSERT_TRUE(last.cue_seen) << last.err;
  EXPECT_EQ(last.code, 130) << last.err;
  const std::string err = Unwrapped(last.err);
  EXPECT_NE(err.find("rptctl: interrupted, units: 2 interrupted"), std::string::npos) << err;
  for (const char* device : {"'virtual#1'", "'virtual#2'"}) {
    EXPECT_GE(Count(last.err, "--remote hill3:" + far), 2) << last.err;
    EXPECT_NE(last.err.find(std::string("--device ") + device + " restore "), std::string::npos)
        << device << last.err;
  }
  EXPECT_TRUE(Stray().empty()) << testing::PrintToString(Stray());
}

}  // namespace
