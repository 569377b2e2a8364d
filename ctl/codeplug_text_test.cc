/*
 * Tests the text form of a codeplug in both directions: archives are written as text and read
 * back, and texts made by hand are read for their bytes or their problems. The archives come from
 * the test_archives helpers, and tests change single bytes of them to reach the odd cases. Two
 * suites run from tables of cases, one of archives that must survive the round trip and one of
 * texts that must be refused with a given first problem. The other tests compare pieces of the
 * output and of messages literally, so a change of wording, spacing or key order in the writer or
 * reader shows up here.
 */
#include "ctl/codeplug_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ctl/codeplug_fields.h"
#include "ctl/codeplug_test_archives.h"

namespace {

using ::testing::HasSubstr;
using namespace test_archives;

// make is called inside the test, so no archive is built while the cases are registered; it takes
// a plain function or a lambda alike.
struct RoundTripCase {
  const char* name;
  std::function<ArchiveBytes()> make;
};

// googletest finds this by its argument's type when it prints a parameter; without it a failure
// would show the struct's raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// The case's name ends the test's name, as in
// Archives/RoundTrip.ImportOfExportIsByteIdentical/CountZero. googletest takes letters, digits and
// underscores there, and no name twice.
std::string CaseName(const ::testing::TestParamInfo<RoundTripCase>& info) {
  return info.param.name;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Every byte counts, the checksum's too: what no field can show must come back through hidden
// entries or unused blocks.
TEST_P(RoundTrip, ImportOfExportIsByteIdentical) {
  const ArchiveBytes a = GetParam().make();
  const std::string text = CodeplugToText(a);
  ArchiveBytes back{};
  std::vector<TextProblem> problems;
  ASSERT_TRUE(CodeplugFromText(text, back, problems))
      << (problems.empty() ? "" : FormatTextProblem("x.toml", problems[0])) << "\n"
      << text;
  // Compared byte by byte so that a failure names the first offset that differs, not two whole
  // archives.
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(back[i], a[i]) << "byte " << i << "\n" << text;
  EXPECT_EQ(CodeplugToText(back), text);
}

INSTANTIATE_TEST_SUITE_P(Archives, RoundTrip,
                         ::testing::Values(RoundTripCase{"Default", DefaultArchive},
                                           RoundTripCase{"ThreeModes", ThreeModes},
                                           RoundTripCase{"AllModes", AllModes},
                                           RoundTripCase{"OddHiddenBytes", OddHiddenBytes},
                                           RoundTripCase{"NamesWithBlanksAndDigits",
                                                         [] {
                                                           ArchiveBytes a = ThreeModes();
                                                           SetName(a, 1, " A 1");
                                                           SetName(a, 2, "12345678");
                                                           SetName(a, 3, "NO");
                                                           // With five modes, records 4 and 5 go through
                                                           // [[mode]] tables, so their names are tested as
                                                           // text; past the count they would be unused blocks
                                                           // in hex.
                                                           Byte(a, 0, kModeCountByte) = 5;
                                                           // The quote and the backslash need escapes in a
                                                           // basic TOML string, and the two blanks inside must
                                                           // stay two.
                                                           SetName(a, 4, "A\"B\\C  D");
                                                           SetName(a, 5, "");
                                                           // Some cases below change a byte and don't seal
                                                           // again: there the checksum must come back as it
                                                           // stands, not computed anew.
                                                           Seal(a);
                                                           return a;
                                                         }},
                                           RoundTripCase{"CountZero",
                                                         [] {
                                                           ArchiveBytes a = ThreeModes();
                                                           // modes_enabled starts at 1, so a count of 0 can
                                                           // come back only as a hidden byte.
                                                           Byte(a, 0, kModeCountByte) = 0;
                                                           return a;
                                                         }},
                                           RoundTripCase{"CountBeyondTheImage",
                                                         [] {
                                                           ArchiveBytes a = AllModes();
                                                           // Past the 128 that modes_enabled allows, so again a
                                                           // hidden byte; the reader must also stop copying
                                                           // mode-wide bytes at mode 128.
                                                           Byte(a, 0, kModeCountByte) = 200;
                                                           return a;
                                                         }},
                                           RoundTripCase{"DescriptionLengthBeyond79",
                                                         [] {
                                                           ArchiveBytes a = ThreeModes();
                                                           // A description has 79 characters at most, so no
                                                           // description key can give this length byte.
                                                           a[kArchiveDescriptionLengthOffset] = 200;
                                                           return a;
                                                         }},
                                           RoundTripCase{"EmptyDescriptionWithLeftovers",
                                                         [] {
                                                           ArchiveBytes a = ThreeModes();
                                                           // The length says empty while the old characters
                                                           // still stand behind it; they must come back though
                                                           // no description shows them.
                                                           a[kArchiveDescriptionLengthOffset] = 0;
                                                           return a;
                                                         }},
                                           RoundTripCase{"RandomBytes",
                                                         [] {
                                                           // A fixed seed gives the same bytes on each run, so
                                                           // a failure can be repeated.
                                                           std::mt19937 rng(7);
                                                           ArchiveBytes a{};
                                                           for (uint8_t& b : a)
                                                             b = static_cast<uint8_t>(rng());
                                                           return a;
                                                         }},
                                           RoundTripCase{"RandomSmallBytes",
                                                         [] {
                                                           // Mostly in range, so that fields and
                                                           // hidden bytes mix.
                                                           std::mt19937 rng(11);
                                                           ArchiveBytes a = DefaultArchive();
                                                           for (size_t i = 0; i < kImageSize; ++i)
                                                             a[i] = static_cast<uint8_t>(rng() % 4);
                                                           // The loop left 0 to 3 here. With 77 the archive has
                                                           // many [[mode]] tables and still has blocks past the
                                                           // count.
                                                           a[kModeCountByte] = 77;
                                                           return a;
                                                         }}),
                         CaseName);

TEST(CodeplugText, WritesTheTablesInOrderWithChoicesAndSeconds) {
  const std::string text = CodeplugToText(ThreeModes());
  size_t global = text.find("\n[global]\n");
  size_t mode_wide = text.find("\n[mode_wide]\n");
  size_t mode = text.find("\n[[mode]]\nnumber = 1\nname = \"MODE   1\"\n");
  // npos is the largest size_t, so a table that is missing could pass the comparisons below; these
  // assertions stop that.
  ASSERT_NE(global, std::string::npos) << text;
  ASSERT_NE(mode_wide, std::string::npos) << text;
  ASSERT_NE(mode, std::string::npos) << text;
  EXPECT_LT(text.find("description = \"ACME RADIO, 2024-05-01, ORDER #17\""), global);
  EXPECT_LT(global, mode_wide);
  EXPECT_LT(mode_wide, mode);
  EXPECT_THAT(text, HasSubstr("repeater_frequency_range = \"UHF\""));
  EXPECT_THAT(text, HasSubstr("cloakwire = \"Enabled\""));
  EXPECT_THAT(text, HasSubstr("ptt_priority = \"Option, Repeat, Local\""));
  // The blank after the number ends it, so that 2.55 wouldn't match.
  EXPECT_THAT(text, HasSubstr("drop_out_delay = 2.5 "));
  EXPECT_THAT(text, HasSubstr("unit_recirculation_time = 25.5 "));
  EXPECT_THAT(text, HasSubstr("name = \"SITE B\"\nrepeat_enable = \"Disabled\""));
  EXPECT_THAT(text, HasSubstr("encrypt_type = \"QZ\""));
  EXPECT_EQ(text.find("hidden ="), std::string::npos) << "nothing hidden to keep";
  EXPECT_EQ(text.find("number = 4"), std::string::npos);
}

// The text form reads on an 80-column terminal (rptctl read prints it),
// comments that find no room beside their value going above it.
TEST(CodeplugText, EveryLineOfAnOrdinaryCodeplugFitsEightyColumns) {
  for (const ArchiveBytes& a : {DefaultArchive(), ThreeModes(), AllModes()}) {
    std::istringstream lines(CodeplugToText(a));
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
  // The key and its value take 38 columns and the comment 57, 95 together, so the comment has to
  // go above.
  EXPECT_THAT(CodeplugToText(ThreeModes()),
              HasSubstr("# Priority 1, 2, 3: Repeat, Local and Option in any order\n"
                        "ptt_priority = \"Option, Repeat, Local\"\n"));
}

TEST(CodeplugText, KeepsWhatNoPageShowsAsHex) {
  const std::string text = CodeplugToText(OddHiddenBytes());
  EXPECT_THAT(text, HasSubstr("[global]\nrepeater_frequency_range"));
  EXPECT_THAT(text, HasSubstr("hidden = { 0 = \""));
  // Neighbouring bytes share an entry: 4 = "030101" gives bytes 4, 5 and 6. The hex at offset 0
  // isn't compared, as the two expected pieces leave it out.
  EXPECT_THAT(text, HasSubstr("\", 4 = \"030101\", 9 = \"A5\", 31 = \"FF\" }"));
  // Byte 4 holds 03, which is no choice, so the key is left out; written as well, it would clash
  // with the hidden entry when read back.
  EXPECT_EQ(text.find("cloakwire ="), std::string::npos);
  // Record 1's PTT order is out of its list, so it is hidden there, and the
  // copies in records 2 and 3 differ from it.
  EXPECT_EQ(text.find("ptt_priority ="), std::string::npos);
  EXPECT_THAT(text, HasSubstr("hidden = { 22 = \"09\" }"));
  EXPECT_THAT(text,
              HasSubstr("name = \"SITE B\"\n# repeat_enable: byte 8 holds 07, no choice; kept "
                        "in hidden below\nencrypt_hybrid"));
  EXPECT_THAT(text, HasSubstr("# cloakwire: byte 4 holds 03, no choice; kept in hidden below"));
  // Byte 8 is the one the comment above the gap names, bytes 16 to 18 go together, and 22 is this
  // record's own PTT order, 04 where record 1 has 09.
  EXPECT_THAT(text, HasSubstr("hidden = { 8 = \"07\", 16 = \"101112\", 22 = \"04\" }"));
  EXPECT_THAT(text, HasSubstr("number = 3\n# name: characters a text cannot keep; its bytes "
                              "are in hidden below\nrepeat_enable"));
  EXPECT_THAT(text, HasSubstr("hidden = { 4 = \"01\", 21 = \"2105\", 28 = \"DE\", 31 = \"EF\" }"));
  // A record past the count is no [[mode]]: its bytes are kept as they stand.
  EXPECT_EQ(text.find("number = 40\n"), std::string::npos);
  EXPECT_THAT(text, HasSubstr("[unused_blocks]\n40 = \"584F444520203430"));
  EXPECT_THAT(text, HasSubstr("\n130 = \"000000420000"));
  // A record has 32 bytes, so offset 61 can only belong to the hidden table of the description
  // area.
  EXPECT_THAT(text, HasSubstr("hidden = { 61 = \"5A\" }"));
}

// One text that must be refused, and the first problem it must give. key is compared whole but
// message only in part, so a message may gain words around the piece given.
struct BadCase {
  const char* name;
  const char* text;
  // Counted from 1; 0 is for a problem with no place in the text, such as a file without keys.
  int line;
  const char* key;
  const char* message;  // a part of the message
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

std::string BadCaseName(const ::testing::TestParamInfo<BadCase>& info) { return info.param.name; }

class BadFile : public ::testing::TestWithParam<BadCase> {};

// Checks only the first problem, which after the reader's sort is one with the lowest line, so a
// case's text may cause others further down.
TEST_P(BadFile, NamesTheLineTheKeyAndWhatIsAllowed) {
  const BadCase& c = GetParam();
  ArchiveBytes out{};
  // Filled with a value other than 0, so that an archive left untouched can be told from one that
  // was cleared.
  out.fill(0xEE);
  std::vector<TextProblem> problems;
  EXPECT_FALSE(CodeplugFromText(c.text, out, problems));
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].line, c.line);
  EXPECT_EQ(problems[0].key, c.key);
  EXPECT_THAT(problems[0].message, HasSubstr(c.message));
  for (uint8_t b : out) ASSERT_EQ(b, 0xEE) << "nothing is written";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BadFile,
    ::testing::Values(
        BadCase{"Syntax", "[global]\nmodes_enabled = = 3\n", 2, "", "not valid TOML: "},
        BadCase{"UnknownTable", "[globals]\n", 1, "globals",
                "allowed: description, hidden, global, mode_wide, mode, unused_blocks"},
        BadCase{"UnknownKey", "[global]\n\nfrequency = \"VHF\"\n", 3, "frequency",
                "allowed: repeater_frequency_range, modes_enabled"},
        BadCase{
            "NotAChoice", "[[mode]]\nnumber = 3\nrepeat_enable = \"Int Dplx\"\n", 3,
            "repeat_enable (mode 3)",
            "\"Int Dplx\" is not a choice; allowed: \"Int Duplex\", \"Ext Duplex\", \"Disabled\""},
        BadCase{"ChoiceNotQuoted", "[global]\ncloakwire = 1\n", 2, "cloakwire",
                "wants a quoted choice; allowed: \"Disabled\", \"Enabled\""},
        BadCase{"CountOutOfRange", "[global]\nmodes_enabled = 129\n", 2, "modes_enabled",
                "129 is out of range; allowed: a whole number from 1 to 128"},
        BadCase{"CountNotANumber", "[global]\nmodes_enabled = \"3\"\n", 2, "modes_enabled",
                "wants a number"},
        BadCase{"TimeOutOfRange", "[mode_wide]\ndrop_out_delay = 26\n", 2, "drop_out_delay",
                "26 is out of range; allowed: seconds from 0 to 25.5 in steps of 0.1"},
        BadCase{"TimeBetweenSteps", "[mode_wide]\ndrop_out_delay = 0.25\n", 2, "drop_out_delay",
                "not a step of 0.1 s"},
        BadCase{"TimeAsText", "[mode_wide]\ndrop_out_delay = \"2.5 s\"\n", 2, "drop_out_delay",
                "wants a number of seconds"},
        BadCase{"PttOrderUnknown", "[mode_wide]\nptt_priority = \"Repeat, Repeat, Local\"\n", 2,
                "ptt_priority", "\"Repeat, Local, Option\", \"Repeat, Option, Local\""},
        BadCase{"NameTooLong", "[[mode]]\nnumber = 1\nname = \"NINE CHAR\"\n", 3, "name (mode 1)",
                "is 9 characters long; allowed: up to 8 characters"},
        BadCase{"NameNotAscii", "[[mode]]\nnumber = 1\nname = \"CAF\xC3\x89\"\n", 3, "",
                "a character outside ASCII"},
        BadCase{"NameWithAControlCharacter", "[[mode]]\nnumber = 1\nname = \"A\\u0001\"\n", 3,
                "name (mode 1)", "a character an archive cannot keep"},
        BadCase{"ModeWithoutNumber", "[[mode]]\nname = \"A\"\n", 1, "[[mode]]", "has no number"},
        BadCase{"ModeNumberTwice", "[[mode]]\nnumber = 2\n[[mode]]\nnumber = 2\n", 4, "number",
                "mode 2 is given already, at line 2"},
        BadCase{"ModeNumberOutOfRange", "[[mode]]\nnumber = 129\n", 2, "number",
                "allowed: a whole number from 1 to 128"},
        BadCase{
            "DescriptionTooLong",
            "description = \"0123456789012345678901234567890123456789012345678901234567890123456789"
            "0123456789\"\n",
            1, "description", "is 80 characters long; allowed: up to 79 characters"},
        BadCase{"HiddenBadHex", "[[mode]]\nnumber = 1\nhidden = { 16 = \"0G\" }\n", 3,
                "hidden (mode 1).16", "pairs of hex digits"},
        BadCase{"HiddenBadOffset", "[global]\nhidden = { 32 = \"00\" }\n", 2, "hidden.32",
                "is not an offset; allowed: offset = \"HEX\", offsets 0 to 31"},
        BadCase{"HiddenPastTheEnd", "[global]\nhidden = { 30 = \"000000\" }\n", 2, "hidden.30",
                "runs past the end; 2 bytes fit from 30"},
        BadCase{"HiddenClashesWithAField",
                "[[mode]]\nnumber = 2\nrepeat_enable = \"Disabled\"\nhidden = { 7 = \"2020\" }\n",
                4, "hidden (mode 2).7", "gives a byte that \"repeat_enable\" gives already"},
        BadCase{"UnusedBlockShort", "[unused_blocks]\n130 = \"00\"\n", 2, "130", "64 hex digits"},
        BadCase{"ModeIsNotAList", "mode = 3\n", 1, "mode", "one [[mode]] table"},
        BadCase{"FewerModesThanTheCount",
                "[global]\nmodes_enabled = 3\n[[mode]]\nnumber = 1\n[[mode]]\nnumber = 2\n", 2,
                "modes_enabled", "is 3, but the file has 2 [[mode]] tables"},
        BadCase{"MoreModesThanTheCount",
                "[[mode]]\nnumber = 1\n[[mode]]\nnumber = 2\n[global]\nmodes_enabled = 1\n", 6,
                "modes_enabled", "is 1, but the file has 2 [[mode]] tables"},
        BadCase{"AModePastTheCount",
                "[global]\nmodes_enabled = 2\n[[mode]]\nnumber = 1\n[[mode]]\nnumber = 5\n", 2,
                "modes_enabled", "mode 5 is past the count and mode 2 is missing"},
        BadCase{"ModesWithoutACount", "[[mode]]\nnumber = 1\n[[mode]]\nnumber = 2\n", 0,
                "modes_enabled", "is not given, so it is the default codeplug's 1, but the file "
                "has 2 [[mode]] tables"},
        BadCase{"AnUnusedBlockThatIsAMode",
                "[global]\nmodes_enabled = 2\n[[mode]]\nnumber = 1\n[[mode]]\nnumber = 2\n"
                "[unused_blocks]\n2 = \"00000000000000000000000000000000"
                "00000000000000000000000000000000\"\n",
                8, "2",
                "block 2 is mode 2 of the 2 modes enabled; give it as a [[mode]]"},
        BadCase{"Empty", "", 0, "", "holds no key at all, so no codeplug"},
        BadCase{"OnlyBlanks", " \n\t\r\n\n", 0, "", "holds no key at all"},
        BadCase{"OnlyComments", "# a codeplug\n  # to come\n", 0, "", "holds no key at all"},
        BadCase{"DeepHeader", "\n[global.hidden.x.y]\n", 2, "global.hidden.x.y",
                "4 levels deep; the form has 3 at most"},
        BadCase{"DeepArrayHeader", "[[mode.a.b.c]]\n", 1, "mode.a.b.c", "4 levels deep"},
        BadCase{"DeepDottedKey", "[global]\nhidden . 16 . \"x\" . y = 1\n", 2,
                "hidden . 16 . \"x\" . y", "4 levels deep"},
        BadCase{"DeepKeyInAnInlineTable", "hidden = { a = 1, b.c.d.e = 2 }\n", 1, "b.c.d.e",
                "4 levels deep"}),
    BadCaseName);

TEST(CodeplugText, ReportsEveryProblemByLine) {
  ArchiveBytes out{};
  std::vector<TextProblem> problems;
  EXPECT_FALSE(CodeplugFromText(
      "[global]\ncloakwire = \"On\"\n[[mode]]\nnumber = 1\nrepeat_enable = \"x\"\ncolour = 1\n",
      out, problems));
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].line, 2);
  EXPECT_EQ(problems[1].line, 5);
  EXPECT_EQ(problems[2].line, 6);
  EXPECT_EQ(FormatTextProblem("shop.toml", problems[0]),
            "shop.toml:2: cloakwire: \"On\" is not a choice; allowed: \"Disabled\", \"Enabled\"");
}

// With neither modes_enabled nor a [[mode]], the check of modes against the count ends early, and
// the one mode of the default image stands.
TEST(CodeplugText, AFileThatSaysNothingOfModesKeepsTheDefaultOne) {
  ArchiveBytes out{};
  std::vector<TextProblem> problems;
  ASSERT_TRUE(CodeplugFromText("[global]\ncloakwire = \"Enabled\"\n", out, problems));
  EXPECT_EQ(ArchiveByte(out, 0, kModeCountByte), 1);
  EXPECT_EQ(NameText(out, 1), "MODE   1");
}

TEST(CodeplugText, ExportWritesOneModeTableForEachModeAndTheRestAsUnusedBlocks) {
  ArchiveBytes a = ThreeModes();
  SetName(a, 7, "OLD SITE");  // a record past the count
  const std::string text = CodeplugToText(a);
  size_t tables = 0;
  const std::string table = "\n[[mode]]\nnumber = ";
  // Stepping on by one character from each match finds the next table; the newline in front keeps
  // a match to the start of a line.
  for (size_t at = text.find(table); at != std::string::npos; at = text.find(table, at + 1))
    ++tables;
  EXPECT_EQ(tables, 3u) << text;
  EXPECT_THAT(text, HasSubstr("modes_enabled = 3"));
  // The eight bytes are the name OLD SITE in hex. 7 follows the header directly, so blocks 4 to 6
  // aren't listed.
  EXPECT_THAT(text, HasSubstr("[unused_blocks]\n7 = \"4F4C442053495445"));
  ArchiveBytes back{};
  std::vector<TextProblem> problems;
  ASSERT_TRUE(CodeplugFromText(text, back, problems));
  // The name was set without sealing again, so equality also needs the checksum bytes kept as they
  // stood.
  EXPECT_EQ(back, a);
}

TEST(CodeplugText, AShortHandWrittenFileTakesDefaultsAndAComputedChecksum) {
  ArchiveBytes out{};
  std::vector<TextProblem> problems;
  // Mode 1 needs its table, though it holds only a number, because a count of 2 asks for both
  // modes 1 and 2. The blanks around nvx must not keep it from being read as a choice.
  ASSERT_TRUE(
      CodeplugFromText("[global]\nmodes_enabled = 2\n[mode_wide]\nbattery_tones = \"int & ext\"\n"
                       "[[mode]]\nnumber = 1\n"
                       "[[mode]]\nnumber = 2\nname = \"NO\"\nencrypt_type = \"  nvx \"\n",
                       out, problems));
  // Starts from the default archive and changes just what the text gives, so the comparison also
  // covers the bytes the text leaves alone.
  ArchiveBytes want = DefaultArchive();
  Byte(want, 0, kModeCountByte) = 2;
  Byte(want, 1, 25) = 2;
  SetName(want, 2, "NO");
  Byte(want, 2, 10) = 2;
  Seal(want);
  EXPECT_EQ(out, want);
}

// Nesting that deep took the parser's tables past the stack; it is refused
// before any parsing, however deep, with its line.
TEST(CodeplugText, KeysNestedPastTheFormAreRefusedBeforeParsing) {
  std::string deep = "k";
  for (int i = 1; i < 450000; ++i) deep += ".k";
  // A table header, a dotted key, and a header after a quoted key: the quotes make all those dots
  // one part, so there it is the header that is refused.
  for (const std::string& text : {"[" + deep + "]\n", "\n" + deep + " = 1\n",
                                  "x = \"a\"\n\"" + deep + "\" = 1\n[" + deep + "]\n"}) {
    ArchiveBytes out{};
    std::vector<TextProblem> problems;
    EXPECT_FALSE(CodeplugFromText(text, out, problems));
    ASSERT_FALSE(problems.empty());
    EXPECT_THAT(problems[0].message, HasSubstr("levels deep; the form has 3 at most"));
    // A long key is shown by its first 10 characters and three dots. With the file name, a
    // one-digit line and the message that makes 72 characters, just what the prefix leaves, so any
    // longer wording would fail here.
    EXPECT_LE(FormatTextProblem("header.toml", problems[0]).size(), 80u - 8);  // after "rptctl: "
  }
  // What the form itself writes is three levels at most, and dots in values,
  // strings and comments are no keys.
  ArchiveBytes out{};
  std::vector<TextProblem> problems;
  // global.hidden.16 has three parts, right at the limit, and 2.5 counts as two. The description,
  // the comment and the literal string hold more dots than that, and pass only because a comment
  // is skipped and a string is one part.
  EXPECT_TRUE(CodeplugFromText("global.hidden.16 = \"00\"\ndescription = \"A.B.C.D.E\"\n"
                               "[mode_wide]\ndrop_out_delay = 2.5 # a.b.c.d.e\n"
                               "[[mode]]\nnumber = 1\nname = '''x.y.z.w'''\n",
                               out, problems))
      << (problems.empty() ? "" : problems[0].message);
}

}  // namespace
