// rptctl as a shell script runs it: the real binary in a folder of its own,
// its exit status and its files. Whatever the run leaves behind at its very
// end (ports put back, the memory file written) only shows here.
// The technician's runs: the text form, programming and putting back,
// verify and diff, the outputs and the trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/rptctl_e2e_fixture.h"

namespace {

using namespace rptctl_e2e;

// A text form whose count and [[mode]] tables disagree is refused with both
// numbers and the count's line; what export writes always agrees.
TEST_F(RptctlE2e, ACountThatDisagreesWithTheModesIsRefused) {
  std::ofstream(dir + "/shop.toml") << "[global]\nmodes_enabled = 4\n[[mode]]\nnumber = 1\n"
                                       "name = \"SITE A\"\n[[mode]]\nnumber = 2\n";
  EXPECT_EQ(Run("import shop.toml -o SHOP.UDT"), 2);
  EXPECT_NE(last.err.find("shop.toml:2: modes_enabled: is 4, but the file has 2 [[mode]]"),
            std::string::npos)
      << last.err;
  EXPECT_FALSE(fs::exists(dir + "/SHOP.UDT"));
  ExpectLinesFit(last.err);
  std::ofstream(dir + "/shop.toml") << "[global]\nmodes_enabled = 2\n[[mode]]\nnumber = 1\n"
                                       "name = \"SITE A\"\n[[mode]]\nnumber = 2\n";
  ASSERT_EQ(Run("import shop.toml -o SHOP.UDT"), 0) << last.err;
  ASSERT_EQ(Run("export SHOP.UDT"), 0);
  EXPECT_NE(last.out.find("\nmodes_enabled = 2 "), std::string::npos) << last.out;
  size_t tables = 0;
  for (size_t at = last.out.find("\n[[mode]]\n"); at != std::string::npos;
       at = last.out.find("\n[[mode]]\n", at + 1))
    ++tables;
  EXPECT_EQ(tables, 2u);
}

// The technician's day: read, change, look at the changes without writing,
// program and stop it halfway, paste the line it prints, and the repeater
// holds what it held before; then verify and the history.
TEST_F(RptctlE2e, AnInterruptedProgramIsUndoneByTheLineItPrints) {
  UseVirtualRepeater();
  ASSERT_EQ(Run("-q read -o R.UDT"), 0) << last.err;
  const std::string held = Codeplug();
  std::string changed = Slurp(dir + "/R.UDT");
  changed[kBlockSize + 0] = 'Z';           // mode 1's name
  changed[4 * kBlockSize + 8] ^= 1;        // mode 4: Repeat Enable
  std::ofstream(dir + "/NEW.UDT", std::ios::binary) << changed;

  EXPECT_EQ(Run("program --dry-run NEW.UDT"), 1) << last.err;
  EXPECT_EQ(last.out.substr(0, 44), "Changes (repeater on COM1 -> file NEW.UDT):\n");
  EXPECT_NE(last.out.find("  Mode 1 name: \"RPT 1\" -> \"ZPT 1\"\n"), std::string::npos) << last.out;
  EXPECT_EQ(Codeplug(), held) << "a dry run writes nothing";
  EXPECT_EQ(Records().size(), 1u) << "and keeps nothing";

  Outcome o = InterruptWhen({"program", "--yes", "NEW.UDT"}, "Programming block 2 of");
  EXPECT_EQ(o.code, 130) << o.err;
  EXPECT_NE(Codeplug(), held);
  const std::string restore = CommandLine(o.err);
  ASSERT_EQ(restore.rfind("rptctl -C " + dir + " restore history/", 0), 0u) << o.err;
  ExpectLinesFit(o.err);
  // Pasted into a shell as printed, with the program on the PATH.
  ASSERT_EQ(Shell("PATH='" + BuildDir() + "':\"$PATH\" " + restore + " --yes"), 0) << last.err;
  EXPECT_EQ(Codeplug(), held);

  const size_t records = Records().size();
  EXPECT_EQ(Run("verify R.UDT"), 0) << last.err;
  EXPECT_EQ(Records().size(), records) << "a verify that matches keeps nothing";
  Poke(kCodeplugBusAddress + 2 * kBlockSize + 7, 'X');
  EXPECT_EQ(Run("verify R.UDT"), 1);
  EXPECT_EQ(last.out, "Differences (file R.UDT -> repeater on COM1):\n"
                      "  Mode 2 name: \"TALKARND\" -> \"TALKARNX\"\n");
  EXPECT_EQ(Records().size(), records + 1) << "one that differs keeps what it read";

  ASSERT_EQ(Run("history"), 0);
  std::vector<std::string> lines;
  std::istringstream in(last.out);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u * 6u) << last.out;
  const char* newest_first[] = {"verify   differs", "restore  verified", "restore  before",
                                "program  interrupted", "program  before", "read     read"};
  size_t row = 0;
  for (const char* what : newest_first) {
    EXPECT_NE(lines[row].find("  " + std::string(what) + " "), std::string::npos)
        << row << ": " << lines[row];
    row += 2;
  }
  ExpectLinesFit(last.out);
}

// verify and diff both see a difference of one byte: the last of a mode's
// name, one in block 0 that no page shows, the last of the last block.
TEST_F(RptctlE2e, OneByteAnywhereIsADifferenceToVerifyAndDiff) {
  UseVirtualRepeater();
  ASSERT_EQ(Run("-q read -o R.UDT"), 0) << last.err;
  const std::string memory = Memory();
  const std::string archive = Slurp(dir + "/R.UDT");
  const int last_block = static_cast<uint8_t>(archive[kModeCountByte]);
  for (size_t offset : {size_t{2 * kBlockSize + kModeNameLength - 1}, size_t{9},
                        static_cast<size_t>(last_block * kBlockSize + kBlockSize - 1)}) {
    SCOPED_TRACE(offset);
    std::string b = archive;
    b[offset] = static_cast<char>(b[offset] ^ 0x04);
    std::ofstream(dir + "/B.UDT", std::ios::binary) << b;
    EXPECT_EQ(Run("diff R.UDT B.UDT"), 1);
    EXPECT_NE(last.out, "");
    std::string m = memory;
    m[kCodeplugBusAddress + offset] = static_cast<char>(m[kCodeplugBusAddress + offset] ^ 0x04);
    std::ofstream(dir + "/repeater.mem", std::ios::binary) << m;
    EXPECT_EQ(Run("-q verify R.UDT"), 1);
    EXPECT_EQ(last.out.rfind("Differences (file R.UDT -> repeater on COM1):\n", 0), 0u) << last.out;
  }
}

// With the standard output closed the answer would go nowhere: refused
// before the repeater is touched. Into a file it still goes.
TEST_F(RptctlE2e, AClosedStandardOutputIsRefusedBeforeTheRepeaterIsRead) {
  UseVirtualRepeater();
  ASSERT_EQ(ShellOutputClosed(Rptctl() + " read --trace t.txt"), 2);
  EXPECT_NE(last.err.find("rptctl: the standard output is closed, so read could not give its"),
            std::string::npos)
      << last.err;
  EXPECT_FALSE(fs::exists(dir + "/t.txt")) << "the line was never opened";
  EXPECT_FALSE(fs::exists(dir + "/history"));
  ASSERT_EQ(ShellOutputClosed(Rptctl() + " -q read -o R.UDT"), 0) << last.err;
  EXPECT_EQ(fs::file_size(dir + "/R.UDT"), 4304u);
}

TEST_F(RptctlE2e, AnArchiveRptprogWillNotListIsWarnedOfOnce) {
  std::ofstream(dir + "/a.toml") << "[global]\ncloakwire = \"Enabled\"\n";
  ASSERT_EQ(Run("import a.toml -o site-a.udt"), 0) << last.err;
  const std::string warning = "rptctl: warning: rptprog will not list site-a.udt";
  ASSERT_NE(last.err.find(warning), std::string::npos) << last.err;
  EXPECT_EQ(last.err.find(warning, last.err.find(warning) + 1), std::string::npos);
  ExpectLinesFit(last.err);
  ASSERT_EQ(Run("import a.toml -o SITEA.UDT"), 0);
  EXPECT_EQ(last.err.find("will not list"), std::string::npos) << last.err;
}

// trace --stats names the slowest frame by the trace line it began on, and
// --json gives the same figures and the same exit status as the text.
TEST_F(RptctlE2e, TraceStatsNameTheSlowestFramesLineAndJsonAnswersTheSame) {
  UseVirtualRepeater();
  ASSERT_EQ(Run("-q probe --trace t.txt"), 0);
  ASSERT_EQ(Run("trace --stats t.txt"), 0);
  const size_t at = last.out.find(", trace line ");
  ASSERT_NE(at, std::string::npos) << last.out;
  const int line = std::atoi(last.out.c_str() + at + 13);
  std::vector<std::string> trace;
  std::istringstream in(Slurp(dir + "/t.txt"));
  for (std::string l; std::getline(in, l);) trace.push_back(l);
  ASSERT_GT(line, 1);
  ASSERT_LE(line, static_cast<int>(trace.size()));
  EXPECT_NE(trace[static_cast<size_t>(line - 1)].find(" DTR 1"), std::string::npos);

  using Json = nlohmann::ordered_json;
  ASSERT_EQ(Run("trace --stats --json t.txt"), 0);
  Json stats = Json::parse(last.out, nullptr, false);
  ASSERT_FALSE(stats.is_discarded()) << last.out;
  EXPECT_EQ(stats["slowest"]["line"], line);
  EXPECT_EQ(stats["reads"], 2);

  struct JsonCase {
    std::string args;
    int code;
    const char* key;
  } cases[] = {
      {"info --json", 0, "device"},       {"probe --json", 0, "controller_version"},
      {"history --json", 0, "records"},   {"diff t.txt t.txt --json", 2, nullptr},
  };
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Run(c.args), c.code) << last.err;
    if (c.key == nullptr) {
      EXPECT_EQ(last.out, "");
      continue;
    }
    Json doc = Json::parse(last.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << last.out;
    EXPECT_TRUE(doc.contains(c.key)) << last.out;
  }
  WriteHostIni("COM1 = virtual\nVIRTUAL.POWER = off\n");
  EXPECT_EQ(Run("probe --json"), 3);
  Json dead = Json::parse(last.out, nullptr, false);
  ASSERT_FALSE(dead.is_discarded()) << last.out;
  EXPECT_EQ(dead["answers"], false);
}

}  // namespace
