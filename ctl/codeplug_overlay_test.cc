/*
 * Lays later files over a base through CodeplugFromTexts and compares the result, byte for byte,
 * with an archive got another way. That archive comes either from one hand-edited text read by
 * CodeplugFromText or from default bytes changed and sealed by the helpers of test_archives. The
 * refusal tests check instead which file, line and key the first problem names, and that the
 * output is left as it was. Most cases sit in two tables of parameters over the shared kBase, so a
 * change to kBase has to be carried into the whole text of the OverlayRule cases.
 */
#include "ctl/codeplug_overlay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctl/codeplug_fields.h"
#include "ctl/codeplug_test_archives.h"
#include "ctl/codeplug_text.h"

namespace {

using ::testing::HasSubstr;
using namespace test_archives;

// A base as a shop keeps it: three modes, a few values set.
constexpr const char* kBase =
    "description = \"FLEET\"\n"        // 1
    "[global]\n"                       // 2
    "modes_enabled = 3\n"              // 3
    "repeater_frequency_range = \"UHF\"\n"
    "cloakwire = \"Enabled\"\n"        // 5
    "[mode_wide]\n"                    // 6
    "ptt_priority = \"Local, Repeat, Option\"\n"
    "drop_out_delay = 2.5\n"           // 8
    "[[mode]]\n"                       // 9
    "number = 1\n"
    "name = \"BASE 1\"\n"              // 11
    "[[mode]]\n"
    "number = 2\n"                     // 13
    "name = \"BASE 2\"\n"
    "code_select = \"Coded\"\n"        // 15
    "[[mode]]\n"
    "number = 3\n"                     // 17
    "name = \"BASE 3\"\n";

// Reads files that are expected to be accepted. On a refusal the test fails with the first problem
// as its message, and the zero-filled archive comes back, since a refusal leaves out untouched;
// the caller's comparison then runs against zeros.
ArchiveBytes Read(const std::vector<TextFile>& files) {
  ArchiveBytes out{};
  std::vector<TextProblem> problems;
  // EXPECT rather than ASSERT, because a fatal assertion of GoogleTest cannot stand in a function
  // that returns a value. The "?" shows up just for a problem that carries no file name of its
  // own.
  EXPECT_TRUE(CodeplugFromTexts(files, out, problems))
      << (problems.empty() ? "" : FormatTextProblem("?", problems[0]));
  return out;
}

// Gives the expected side of the comparisons by way of the single-file reader, so an overlay is
// measured against what that reader makes of the same settings.
ArchiveBytes ReadOne(const std::string& text) {
  ArchiveBytes out{};
  std::vector<TextProblem> problems;
  EXPECT_TRUE(CodeplugFromText(text, out, problems));
  return out;
}

// A later file, and the one file that says the same as the base with it.
struct OverlayCase {
  // Becomes the last part of the test's name, so it must be unique in its table and made of
  // letters and digits.
  const char* name;
  const char* site;
  const char* whole;  // kBase, edited by hand
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OverlayCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.name; }

class OverlayRule : public ::testing::TestWithParam<OverlayCase> {};

// Compares whole archives, so a byte that the later file should have left alone fails the case
// just as a wrong new value does.
TEST_P(OverlayRule, GivesWhatTheBaseEditedByHandGives) {
  const OverlayCase& c = GetParam();
  const ArchiveBytes got = Read({{"base.toml", kBase}, {"site.toml", c.site}});
  EXPECT_EQ(got, ReadOne(c.whole));
}

// Each whole text is kBase with the later file worked in. Where a hidden byte replaces a key, the
// whole text must drop that key, as one file giving both is refused: hidden byte 4 removes the
// cloakwire line, and byte 22 in mode 1 removes ptt_priority but leaves drop_out_delay.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayRule,
    ::testing::Values(
        OverlayCase{"Nothing", "# only a comment\n", kBase},
        OverlayCase{"AModeName", "[[mode]]\nnumber = 2\nname = \"SITE 2\"\n",
                    "description = \"FLEET\"\n[global]\nmodes_enabled = 3\n"
                    "repeater_frequency_range = \"UHF\"\ncloakwire = \"Enabled\"\n"
                    "[mode_wide]\nptt_priority = \"Local, Repeat, Option\"\ndrop_out_delay = 2.5\n"
                    "[[mode]]\nnumber = 1\nname = \"BASE 1\"\n"
                    "[[mode]]\nnumber = 2\nname = \"SITE 2\"\ncode_select = \"Coded\"\n"
                    "[[mode]]\nnumber = 3\nname = \"BASE 3\"\n"},
        OverlayCase{"AGlobalValueAndTheDescription",
                    "description = \"SITE 7\"\n[global]\nrepeater_frequency_range = \"VHF\"\n",
                    "description = \"SITE 7\"\n[global]\nmodes_enabled = 3\n"
                    "repeater_frequency_range = \"VHF\"\ncloakwire = \"Enabled\"\n"
                    "[mode_wide]\nptt_priority = \"Local, Repeat, Option\"\ndrop_out_delay = 2.5\n"
                    "[[mode]]\nnumber = 1\nname = \"BASE 1\"\n"
                    "[[mode]]\nnumber = 2\nname = \"BASE 2\"\ncode_select = \"Coded\"\n"
                    "[[mode]]\nnumber = 3\nname = \"BASE 3\"\n"},
        // The same table as an inline one, in the other order of the file.
        OverlayCase{"OneModeTableByItsNumber",
                    "mode = [ { number = 3, repeat_enable = \"Disabled\" },\n"
                    "         { name = \"NEW 4\", number = 4 } ]\n"
                    "[global]\nmodes_enabled = 4\n",
                    "description = \"FLEET\"\n[global]\nmodes_enabled = 4\n"
                    "repeater_frequency_range = \"UHF\"\ncloakwire = \"Enabled\"\n"
                    "[mode_wide]\nptt_priority = \"Local, Repeat, Option\"\ndrop_out_delay = 2.5\n"
                    "[[mode]]\nnumber = 1\nname = \"BASE 1\"\n"
                    "[[mode]]\nnumber = 2\nname = \"BASE 2\"\ncode_select = \"Coded\"\n"
                    "[[mode]]\nnumber = 3\nname = \"BASE 3\"\nrepeat_enable = \"Disabled\"\n"
                    "[[mode]]\nnumber = 4\nname = \"NEW 4\"\n"},
        // A hidden byte where the base gives a field takes the field's place.
        OverlayCase{"AHiddenByteTakesAFieldsPlace", "[global]\nhidden = { 4 = \"03\" }\n",
                    "description = \"FLEET\"\n[global]\nmodes_enabled = 3\n"
                    "repeater_frequency_range = \"UHF\"\nhidden = { 4 = \"03\" }\n"
                    "[mode_wide]\nptt_priority = \"Local, Repeat, Option\"\ndrop_out_delay = 2.5\n"
                    "[[mode]]\nnumber = 1\nname = \"BASE 1\"\n"
                    "[[mode]]\nnumber = 2\nname = \"BASE 2\"\ncode_select = \"Coded\"\n"
                    "[[mode]]\nnumber = 3\nname = \"BASE 3\"\n"},
        OverlayCase{"ModeOnesHiddenTakesAModeWideKeysPlace",
                    "[[mode]]\nnumber = 1\nhidden = { 22 = \"09\", 30 = \"01\" }\n",
                    "description = \"FLEET\"\n[global]\nmodes_enabled = 3\n"
                    "repeater_frequency_range = \"UHF\"\ncloakwire = \"Enabled\"\n"
                    "[mode_wide]\ndrop_out_delay = 2.5\n"
                    "[[mode]]\nnumber = 1\nname = \"BASE 1\"\nhidden = { 22 = \"09\", 30 = \"01\" }\n"
                    "[[mode]]\nnumber = 2\nname = \"BASE 2\"\ncode_select = \"Coded\"\n"
                    "[[mode]]\nnumber = 3\nname = \"BASE 3\"\n"},
        OverlayCase{"AHiddenOnTopTakesTheDescriptionsPlace", "hidden = { 0 = \"C8\" }\n",
                    "hidden = { 0 = \"C8\" }\n[global]\nmodes_enabled = 3\n"
                    "repeater_frequency_range = \"UHF\"\ncloakwire = \"Enabled\"\n"
                    "[mode_wide]\nptt_priority = \"Local, Repeat, Option\"\ndrop_out_delay = 2.5\n"
                    "[[mode]]\nnumber = 1\nname = \"BASE 1\"\n"
                    "[[mode]]\nnumber = 2\nname = \"BASE 2\"\ncode_select = \"Coded\"\n"
                    "[[mode]]\nnumber = 3\nname = \"BASE 3\"\n"}),
    [](const ::testing::TestParamInfo<OverlayCase>& p) { return p.param.name; });

// The base hides bytes 5 and 9 and the later file byte 31 alone, so 5 and 9 must fall back to
// their defaults rather than be merged in.
TEST(Overlay, AHiddenTableTakesThePlaceOfTheEarlierOneWhole) {
  const std::string base = "[global]\nhidden = { 5 = \"01\", 9 = \"A5\" }\n";
  ArchiveBytes want = DefaultArchive();
  Byte(want, 0, 31) = 0xFF;
  // The reader computes the checksum of a text that gives none, so the expected archive needs its
  // own computed again after the byte is changed.
  Seal(want);
  EXPECT_EQ(Read({{"b.toml", base}, {"s.toml", "[global]\nhidden = { 31 = \"FF\" }\n"}}), want);
  // An empty table clears the earlier one, which leaves nothing that differs from the default
  // archive.
  EXPECT_EQ(Read({{"b.toml", base}, {"s.toml", "[global]\nhidden = {}\n"}}), DefaultArchive());
}

// Mode 2 goes from "BASE 2" to "SITE" to "UNIT 7", so the last file must win over the middle one
// as well as over the base. The expected archive changes nothing but that name, which proves that
// code_select from the base survives both layers.
TEST(Overlay, EachLaterFileOverTheOnesBeforeIt) {
  const ArchiveBytes got = Read({{"base.toml", kBase},
                                 {"site.toml", "[[mode]]\nnumber = 2\nname = \"SITE\"\n"},
                                 {"unit.toml", "[[mode]]\nnumber = 2\nname = \"UNIT 7\"\n"}});
  ArchiveBytes want = ReadOne(kBase);
  SetName(want, 2, "UNIT 7");
  Seal(want);
  EXPECT_EQ(got, want);
}

// The single-file reader also demands that the [[mode]] tables match modes_enabled. kBase meets
// that with modes 1 to 3 and a count of 3, so both readers must accept it and agree.
TEST(Overlay, OneFileReadsAsTheReaderReadsIt) {
  EXPECT_EQ(Read({{"base.toml", kBase}}), ReadOne(kBase));
}

struct RefusedCase {
  const char* name;
  const char* site;
  // Counted from 1 within the later file, not through the files together; a leading empty line in
  // site counts too.
  int line;
  // Empty where the problem belongs to no key, as with text that is not TOML.
  const char* key;
  const char* message;  // a part of it
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Refused : public ::testing::TestWithParam<RefusedCase> {};

// Looks at the first problem alone, so a case may raise further ones without failing.
TEST_P(Refused, NamesTheLaterFileAndItsLine) {
  const RefusedCase& c = GetParam();
  ArchiveBytes out{};
  // A filler unlike the zeros that out starts with, so that even a reader that merely clears the
  // archive is caught.
  out.fill(0xEE);
  std::vector<TextProblem> problems;
  EXPECT_FALSE(CodeplugFromTexts({{{"base.toml", kBase}, {"site.toml", c.site}}}, out, problems));
  // Must be fatal: the lines below index problems[0].
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].file, "site.toml");
  EXPECT_EQ(problems[0].line, c.line);
  EXPECT_EQ(problems[0].key, c.key);
  EXPECT_THAT(problems[0].message, HasSubstr(c.message));
  // ASSERT stops at the first changed byte instead of reporting a failure for each one.
  for (uint8_t b : out) ASSERT_EQ(b, 0xEE) << "nothing is written";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Refused,
    ::testing::Values(
        RefusedCase{"UnknownTable", "\n[globals]\n", 2, "globals", "not a key of the file"},
        RefusedCase{"UnknownKeyInATableTheBaseHas", "[global]\n\nfrequency = \"VHF\"\n", 3,
                    "frequency", "not a key of [global]; allowed: repeater_frequency_range"},
        RefusedCase{"UnknownKeyInAModeTheBaseHas", "[[mode]]\nnumber = 2\ncolour = \"red\"\n", 3,
                    "colour", "not a key of [[mode]] 2"},
        RefusedCase{"UnknownKeyInANewMode", "[[mode]]\nnumber = 9\nname = \"X\"\ncolor = 1\n", 4,
                    "color", "not a key of [[mode]] 9"},
        RefusedCase{"ABadValue", "[mode_wide]\ndrop_out_delay = 30\n", 2, "drop_out_delay",
                    "30 is out of range"},
        RefusedCase{"AModeTwiceInTheSameFile",
                    "[[mode]]\nnumber = 2\nname = \"A\"\n[[mode]]\nnumber = 2\n", 5, "number",
                    "mode 2 is given already, at line 2"},
        RefusedCase{"AFieldWhereTheFileHidesItsByte",
                    "[global]\ncloakwire = \"Disabled\"\nhidden = { 4 = \"03\" }\n", 3, "hidden.4",
                    "gives a byte that \"cloakwire\" gives already"},
        RefusedCase{"NotToml", "[global\n", 1, "", "not valid TOML"},
        RefusedCase{"NotAscii", "[[mode]]\nnumber = 1\nname = \"CAF\xC3\x89\"\n", 3, "",
                    "a character outside ASCII"}),
    [](const ::testing::TestParamInfo<RefusedCase>& p) { return p.param.name; });

TEST(Overlay, ProblemsComeFileByFileInTheOrderGiven) {
  std::vector<TextProblem> problems;
  ArchiveBytes out{};
  EXPECT_FALSE(CodeplugFromTexts({{{"base.toml", "[global]\n\n\n\ncloakwire = \"On\"\n"},
                                   {"site.toml", "[global]\nbogus = 1\n"}}},
                                 out, problems));
  // Fatal, and exact in its count, because both entries are indexed below.
  ASSERT_EQ(problems.size(), 2u);
  // "both" must not appear in the result, since each problem's own file name takes its place.
  EXPECT_EQ(FormatTextProblem("both", problems[0]),
            "base.toml:5: cloakwire: \"On\" is not a choice; allowed: \"Disabled\", \"Enabled\"");
  EXPECT_THAT(FormatTextProblem("both", problems[1]), HasSubstr("site.toml:2: bogus: "));
}

}  // namespace
