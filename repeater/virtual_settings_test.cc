/*
 * Checks how HOST.INI text becomes repeater settings, notices and a description. Parse runs the
 * host's reader with CheckVirtualSetting as its key check, which yields the notices;
 * HostIniVirtualSettings then takes the values from the lines the reader kept. Tests compare both
 * sides, since a refused value must be named and must also leave the setting as it was. One test
 * goes through a test platform instead, to see the settings a repeater really starts with.
 */
#include "repeater/virtual_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host_config.h"
#include "repeater/virtual_backend.h"
#include "tests/harness/test_platform.h"

namespace {

HostConfig Parse(const std::string& text) {
  HostConfig cfg;
  // Without the check function passed here the reader could not tell a bad VIRTUAL.* value or an
  // unknown VIRTUAL.* key.
  ParseHostConfig(cfg, text, "", CheckVirtualSetting);
  return cfg;
}

std::string Notices(const HostConfig& cfg) {
  std::string all;
  // Joined into one string, so a single comparison covers the wording, number and order of the
  // notices.
  for (const std::string& n : cfg.notices) all += n + "\n";
  return all;
}

TEST(VirtualSettings, WithoutTheKeysEveryDefaultStands) {
  // The file has a line of its own but no VIRTUAL.* key, so what is read back is the struct's
  // defaults.
  const VirtualSettings v = HostIniVirtualSettings(Parse("COM1 = virtual\n"));
  EXPECT_EQ(v.memory_file, "");
  EXPECT_EQ(v.noise, 0);
  EXPECT_EQ(v.drop, 0);
  EXPECT_EQ(v.bad_check, 0);
  EXPECT_EQ(v.reply_delay_ms, 1);
  EXPECT_TRUE(v.power);
  EXPECT_EQ(v.busy, VirtualBusy::kFree);
  EXPECT_EQ(v.seed, 1u);
}

// Every field, to compare settings whole.
std::string Shown(const VirtualSettings& v) {
  // The chances appear with six decimals; the values used in these tests differ well within that.
  return "memory " + v.memory_file + " noise " + std::to_string(v.noise) + " drop " +
         std::to_string(v.drop) + " bad check " + std::to_string(v.bad_check) + " delay " +
         std::to_string(v.reply_delay_ms) + " power " + std::to_string(v.power) + " busy " +
         std::to_string(static_cast<int>(v.busy)) + " seed " + std::to_string(v.seed);
}

// Each key with a good value in any case, with a bad one (named, and the
// default kept), and a VIRTUAL.* key the repeater does not have.
TEST(VirtualSettings, EachKeyTakesItsValuesAndNamesABadOne) {
  // The numbers sit on both sides of each limit: 10000 is taken and 10001 refused, 4294967295 is
  // the largest 32-bit seed and one more is refused.
  struct Case {
    const char* line;
    const char* notice;  // after "HOST.INI line 1: "; empty: none
    void (*want)(VirtualSettings& v);  // from the defaults; null: they stand
  } cases[] = {
      {"virtual.memory = rep.mem", "", [](VirtualSettings& v) { v.memory_file = "rep.mem"; }},
      {"VIRTUAL.NOISE = 0.25", "", [](VirtualSettings& v) { v.noise = 0.25; }},
      {"VIRTUAL.NOISE = 1.5", "VIRTUAL.NOISE not 0 to 1, ignored", nullptr},
      {"VIRTUAL.DROP = 1", "", [](VirtualSettings& v) { v.drop = 1; }},
      {"VIRTUAL.DROP = lots", "VIRTUAL.DROP not 0 to 1, ignored", nullptr},
      {"VIRTUAL.BADCHECK = 0.5", "", [](VirtualSettings& v) { v.bad_check = 0.5; }},
      {"VIRTUAL.BADCHECK = nan", "VIRTUAL.BADCHECK not 0 to 1, ignored", nullptr},
      {"VIRTUAL.REPLY_DELAY_MS = 10000", "", [](VirtualSettings& v) { v.reply_delay_ms = 10000; }},
      {"VIRTUAL.REPLY_DELAY_MS = 10001", "VIRTUAL.REPLY_DELAY_MS not 0 to 10000, ignored", nullptr},
      {"VIRTUAL.POWER = Off", "", [](VirtualSettings& v) { v.power = false; }},
      {"VIRTUAL.POWER = maybe", "VIRTUAL.POWER not on or off, ignored", nullptr},
      {"VIRTUAL.BUSY = stuck", "", [](VirtualSettings& v) { v.busy = VirtualBusy::kStuck; }},
      {"VIRTUAL.BUSY = After-Write", "",
       [](VirtualSettings& v) { v.busy = VirtualBusy::kAfterWrite; }},
      {"VIRTUAL.BUSY = sometimes", "VIRTUAL.BUSY not free, stuck or after-write", nullptr},
      {"VIRTUAL.SEED = 4294967295", "", [](VirtualSettings& v) { v.seed = 4294967295u; }},
      {"VIRTUAL.SEED = 4294967296", "VIRTUAL.SEED not a whole number, ignored", nullptr},
      {"VIRTUAL.COLOUR = red", "unknown key VIRTUAL.COLOUR ignored", nullptr},
  };
  for (const Case& c : cases) {
    const HostConfig cfg = Parse(c.line);
    // Each case is a file of one line, so a notice can only carry line number 1.
    const std::string notice = *c.notice ? std::string("HOST.INI line 1: ") + c.notice + "\n" : "";
    EXPECT_EQ(Notices(cfg), notice) << c.line;
    VirtualSettings want;
    // Starts from the defaults, so the comparison below also catches a key that changes a field
    // other than its own.
    if (c.want != nullptr) c.want(want);
    EXPECT_EQ(Shown(HostIniVirtualSettings(cfg)), Shown(want)) << c.line;
  }
}

TEST(VirtualSettings, BadLinesAreNamedInTheirPlacesAmongTheHostsOwn) {
  const HostConfig cfg = Parse(
      "COM1 = virtual\n"
      "just some junk\n"
      "FOO = bar\n"
      "= value\n"
      "COM2 =\n"
      "VIRTUAL.NOISE = 1.5\n"
      "VIRTUAL.DROP = lots\n"
      "VIRTUAL.BADCHECK = nan\n"
      "VIRTUAL.REPLY_DELAY_MS = 10001\n"
      "VIRTUAL.REPLY_DELAY_MS = -1\n"
      "VIRTUAL.POWER = maybe\n"
      "VIRTUAL.BUSY = sometimes\n"
      "VIRTUAL.SEED = 4294967296\n"
      "CC: = /tmp\n"
      "\x01\xFF = \x02\n"
      "VIRTUAL.SEED =\n");
  // Notices must come in line order, which holds only if values are checked while the file is
  // read, not afterwards. The empty VIRTUAL.SEED gets the reader's "has no value" instead of the
  // notice for a bad number.
  EXPECT_EQ(Notices(cfg),
            "HOST.INI line 2: \"just some junk\" is not KEY = VALUE\n"
            "HOST.INI line 3: unknown key FOO ignored\n"
            "HOST.INI line 4: no key before =, ignored\n"
            "HOST.INI line 5: COM2 has no value, ignored\n"
            "HOST.INI line 6: VIRTUAL.NOISE not 0 to 1, ignored\n"
            "HOST.INI line 7: VIRTUAL.DROP not 0 to 1, ignored\n"
            "HOST.INI line 8: VIRTUAL.BADCHECK not 0 to 1, ignored\n"
            "HOST.INI line 9: VIRTUAL.REPLY_DELAY_MS not 0 to 10000, ignored\n"
            "HOST.INI line 10: VIRTUAL.REPLY_DELAY_MS not 0 to 10000, ignored\n"
            "HOST.INI line 11: VIRTUAL.POWER not on or off, ignored\n"
            "HOST.INI line 12: VIRTUAL.BUSY not free, stuck or after-write\n"
            "HOST.INI line 13: VIRTUAL.SEED not a whole number, ignored\n"
            "HOST.INI line 14: unknown key CC: ignored\n"
            "HOST.INI line 15: unknown key \x01\xFF ignored\n"
            "HOST.INI line 16: VIRTUAL.SEED has no value, ignored\n");
  // The good line stands; every bad one left its default.
  EXPECT_EQ(cfg.com[0], "virtual");
  // COM2 was given without a value, so it keeps the host's default device.
  EXPECT_EQ(cfg.com[1], "/dev/ttyS1");
  const VirtualSettings v = HostIniVirtualSettings(cfg);
  EXPECT_EQ(v.noise, 0);
  EXPECT_EQ(v.reply_delay_ms, 1);
  EXPECT_TRUE(v.power);
  EXPECT_EQ(v.seed, 1u);
}

// A later line of a key wins, as the file is read top down.
TEST(VirtualSettings, TheLastGoodLineOfAKeyWins) {
  // 5 is taken, 9 replaces it, and x is refused and leaves 9 standing.
  const VirtualSettings v = HostIniVirtualSettings(
      Parse("VIRTUAL.SEED = 5\nVIRTUAL.SEED = 9\nVIRTUAL.SEED = x\n"));
  EXPECT_EQ(v.seed, 9u);
}

// The repeater behind a line takes what the program gave it when it
// plugged it in, with HOST.INI's lines over that.
TEST(VirtualSettings, ALineTakesThePlugInsSettingsWithTheFilesOverThem) {
  TestPlatform tp;
  // These stand for what the program sets before any file is read; the seed is also given in the
  // file, the noise is not.
  VirtualSettingsOf(tp.p).noise = 0.5;
  VirtualSettingsOf(tp.p).seed = 3;
  // The check comes from the platform's serial plug-in here, not from CheckVirtualSetting named
  // directly.
  ParseHostConfig(tp.p.host, "VIRTUAL.POWER = off\nVIRTUAL.SEED = 8\n", "",
                  tp.p.serial.virtual_keys);
  EXPECT_TRUE(tp.p.host.notices.empty());
  // Asked for only after the file is parsed, because the repeater takes its settings when its line
  // is first opened.
  VirtualRepeater* r = VirtualRepeaterOf(tp.p, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->settings.power);
  // The file's 8 wins over the program's 3, while noise, which the file does not mention, stays at
  // 0.5.
  EXPECT_EQ(r->settings.seed, 8u);
  EXPECT_EQ(r->settings.noise, 0.5);
  // The plug-in's own record is left as it was.
  EXPECT_EQ(VirtualSettingsOf(tp.p).seed, 3u);
}

TEST(VirtualSettings, TheDescriptionSaysWhatTheFileSetsUp) {
  // Between them the cases show that faults at their defaults are left out, that the unit number
  // appears in both the text and the file name, and that a model such as ftdi is not mentioned.
  // The chances are powers of two, so their decimals print exactly.
  struct Case {
    const char* text;
    const char* line;
    const char* description;
  } cases[] = {
      {"", "virtual", "the virtual repeater, factory memory each run"},
      {"VIRTUAL.POWER = off\nVIRTUAL.BUSY = stuck\nVIRTUAL.MEMORY = rep.mem\n", "virtual#2",
       "the virtual repeater unit 2, powered off, busy line stuck, memory in rep-2.mem"},
      {"VIRTUAL.BUSY = after-write\nVIRTUAL.NOISE = 0.5\nVIRTUAL.DROP = 0.25\n"
       "VIRTUAL.BADCHECK = 0.125\n",
       "virtual:ftdi",
       "the virtual repeater, busy after every write, noise 0.500000, drops 0.250000, bad "
       "checks 0.125000, factory memory each run"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeVirtualLine(Parse(c.text), c.line), c.description) << c.text;
  }
}

}  // namespace
