/*
 * Checks that base files with the written difference laid over them read back as the unit's
 * archive, byte for byte. Small builders make archives, Cases pairs a base with a unit, and
 * RunCase takes a pair through reading the base, writing the difference and reading both together.
 * A parameterized test and a printed table share those cases. The other tests pin the text itself,
 * the report on a refused base, and the round trip over seeded random pairs.
 */
#include "ctl/codeplug_against.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ctl/codeplug_fields.h"
#include "ctl/codeplug_overlay.h"
#include "ctl/codeplug_test_archives.h"
#include "ctl/codeplug_text.h"

namespace {

using ::testing::HasSubstr;
using namespace test_archives;

// Without a second argument CodeplugToText writes only the enabled modes as [[mode]], so a record
// past the count reaches the base as an unused block.
std::vector<TextFile> Exported(const ArchiveBytes& a) {
  return {{"base.toml", CodeplugToText(a)}};
}

// Each added mode gets a name and one more byte, so dropping it again leaves two fields to set
// back.
ArchiveBytes FiveModes() {
  ArchiveBytes a = ThreeModes();
  Byte(a, 0, kModeCountByte) = 5;
  SetName(a, 4, "FOUR");
  Byte(a, 4, 9) = 1;
  SetName(a, 5, "FIVE");
  Byte(a, 5, 15) = 1;
  Seal(a);
  return a;
}

// With fewer modes; the records past the count kept as they were, or set
// back to the default record as rptprog leaves them.
ArchiveBytes Fewer(ArchiveBytes a, int count, bool reset) {
  // Read before the next line overwrites it, since the old count is where the resetting loop ends.
  const int before = Byte(a, 0, kModeCountByte);
  Byte(a, 0, kModeCountByte) = static_cast<uint8_t>(count);
  // With reset false the condition fails at once and the records stay. Going from 5 modes to 3
  // with reset true, records 4 and 5 become the default.
  for (int m = count + 1; reset && m <= before; ++m) {
    for (int j = 0; j < kBlockSize; ++j) Byte(a, m, j) = DefaultImageByte(m, j);
  }
  Seal(a);
  return a;
}

// A seed gives the same archive each time, as the standard fixes mt19937's sequence. The small
// kind draws only 0 to 3, so two such archives agree in about one image byte of four and mix equal
// with differing fields; full random bytes agree in about one of 256.
ArchiveBytes Random(unsigned seed, bool small) {
  std::mt19937 rng(seed);
  ArchiveBytes a = DefaultArchive();
  for (size_t i = 0; i < (small ? kImageSize : a.size()); ++i)
    a[i] = static_cast<uint8_t>(small ? rng() % 4 : rng());
  // The remainder is below kMaxModes, so the count lies between 1 and kMaxModes. Left at 0 to 3,
  // it would put nearly all records past the count.
  if (small) a[kModeCountByte] = static_cast<uint8_t>(1 + rng() % kMaxModes);
  return a;
}

ArchiveBytes Edited(ArchiveBytes a, const std::function<void(ArchiveBytes&)>& edit) {
  edit(a);
  return a;
}

// Base and unit are functions, so archives are built only when a case runs. The tests call unit
// more than once for a case, so it must return the same bytes each time.
struct AgainstCase {
  const char* name;
  std::function<std::vector<TextFile>()> base;
  std::function<ArchiveBytes()> unit;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failure would
// show the struct's raw bytes.
void PrintTo(const AgainstCase& c, std::ostream* os) { *os << c.name; }

const std::vector<AgainstCase>& Cases() {
  // A local static is built on the first call, so the list is ready whatever the order in which
  // static objects are initialized.
  static const std::vector<AgainstCase> cases = {
      {"Default", [] { return Exported(DefaultArchive()); }, DefaultArchive},
      {"ThreeModesSame", [] { return Exported(ThreeModes()); }, ThreeModes},
      {"DefaultOverThreeModes", [] { return Exported(ThreeModes()); }, DefaultArchive},
      {"ThreeModesOneName", [] { return Exported(ThreeModes()); },
       [] {
         return Edited(ThreeModes(), [](ArchiveBytes& a) {
           SetName(a, 2, "SITE 2");
           Seal(a);
         });
       }},
      {"ThreeModesGlobals", [] { return Exported(ThreeModes()); },
       [] {
         // Changes block 0, block 1 and the description together, so several sections have to be
         // right in one difference.
         return Edited(ThreeModes(), [](ArchiveBytes& a) {
           Byte(a, 0, kFrequencyRangeByte) = 0;
           Byte(a, 0, kCloakwireByte) = 0;
           Byte(a, 0, kSecureDuplexByte) = 0;
           Byte(a, 0, 7) = 1;
           Byte(a, 1, 23) = 0;
           Byte(a, 1, 26) = 1;
           SetDescription(a, "UNIT 12");
           Seal(a);
         });
       }},
      {"AllModesTwoChanged", [] { return Exported(AllModes()); },
       [] {
         return Edited(AllModes(), [](ArchiveBytes& a) {
           SetName(a, 77, "SEVENTY7");
           Byte(a, 128, 14) = 2;
           Seal(a);
         });
       }},
      {"CountUp3To5", [] { return Exported(ThreeModes()); }, FiveModes},
      {"CountUp3To128", [] { return Exported(ThreeModes()); }, AllModes},
      {"CountDown5To3Kept", [] { return Exported(FiveModes()); },
       [] { return Fewer(FiveModes(), 3, false); }},
      {"CountDown5To3Reset", [] { return Exported(FiveModes()); },
       [] { return Fewer(FiveModes(), 3, true); }},
      {"CountDown128To3", [] { return Exported(AllModes()); },
       [] { return Fewer(AllModes(), 3, true); }},
      {"CountZero", [] { return Exported(ThreeModes()); },
       [] { return Fewer(ThreeModes(), 0, false); }},
      {"CountBeyondTheImage", [] { return Exported(ThreeModes()); },
       [] { return Edited(AllModes(), [](ArchiveBytes& a) { Byte(a, 0, kModeCountByte) = 200; }); }},
      {"HiddenBytesInTheUnit", [] { return Exported(ThreeModes()); }, OddHiddenBytes},
      {"HiddenBytesInTheBase", [] { return Exported(OddHiddenBytes()); }, ThreeModes},
      {"HiddenBytesBoth", [] { return Exported(OddHiddenBytes()); },
       [] {
         // A hidden table replaces the base's whole, so where one differs its line must carry all
         // of the unit's hidden bytes, not just the changed ones.
         return Edited(OddHiddenBytes(), [](ArchiveBytes& a) {
           Byte(a, 0, 9) = 0x5A;
           Byte(a, 3, 28) = 0;
           Byte(a, 130, 3) = 0;
         });
       }},
      {"Names", [] { return Exported(ThreeModes()); },
       [] {
         // A leading space, a name filling all eight characters, and one with a quote, a backslash
         // and two spaces in a row: the last needs escaping in TOML and must still read back as
         // the same bytes.
         return Edited(ThreeModes(), [](ArchiveBytes& a) {
           SetName(a, 1, " A 1");
           SetName(a, 2, "12345678");
           SetName(a, 3, "A\"B\\C  D");
           Seal(a);
         });
       }},
      {"DescriptionBeyond79", [] { return Exported(ThreeModes()); },
       [] { return Edited(ThreeModes(), [](ArchiveBytes& a) { a[kArchiveDescriptionLengthOffset] = 200; }); }},
      {"DescriptionUnprintableOverAShortOne",
       [] {
         return std::vector<TextFile>{
             {"base.toml", "description = \"AB\"\nhidden = { 5 = \"01\" }\n"}};
       },
       [] {
         // An unprintable character keeps the description out of the unit's text form while the
         // base names one. TopLines then forces the hidden line even if both hidden tables give
         // the same bytes, as only that removes the base's "AB".
         return Edited(DefaultArchive(), [](ArchiveBytes& a) {
           a[kArchiveDescriptionOffset + 4] = 0x01;
         });
       }},
      // The base gives a field's byte as a hidden one; once the unit's hidden
      // takes the place of the base's, the field must be written.
      {"AFieldTheBaseGivesAsAHiddenByte",
       [] {
         return std::vector<TextFile>{{"base.toml", "[global]\nhidden = { 4 = \"0401\" }\n"}};
       },
       [] {
         // The base's run "0401" at 4 gives byte 4 the value 04 and byte 5 the value 01, but names
         // no key. FieldLines therefore weighs the unit's value against the default, not against
         // what those bytes made.
         return Edited(DefaultArchive(), [](ArchiveBytes& a) {
           Byte(a, 0, kCloakwireByte) = 4;
           Seal(a);
         });
       }},
      {"ChecksumWrongInTheUnit", [] { return Exported(ThreeModes()); },
       [] { return Edited(ThreeModes(), [](ArchiveBytes& a) { a[1] ^= 0x55; }); }},
      {"ChecksumWrongInTheBase",
       [] { return Exported(Edited(ThreeModes(), [](ArchiveBytes& a) { a[1] ^= 0x55; })); },
       ThreeModes},
      {"UnusedBlocksInTheBase",
       [] { return Exported(Edited(ThreeModes(), [](ArchiveBytes& a) { Byte(a, 129, 0) = 1; })); },
       [] { return Edited(ThreeModes(), [](ArchiveBytes& a) { Byte(a, 131, 31) = 2; }); }},
      {"HandWrittenBase",
       [] {
         return std::vector<TextFile>{
             {"base.toml", "[global]\nmodes_enabled = 2\n[[mode]]\nnumber = 2\nname = \"NO\"\n"}};
       },
       [] {
         ArchiveBytes a = DefaultArchive();
         Byte(a, 0, kModeCountByte) = 2;
         SetName(a, 2, "YES");
         Seal(a);
         return a;
       }},
      {"TwoBaseFiles",
       [] {
         std::vector<TextFile> files = Exported(FiveModes());
         // Later files are laid over earlier ones, so this base enables four modes, calls the
         // fourth "SITE 4" and gives it a hidden byte, while the unit enables three.
         files.push_back({"site.toml", "[global]\nmodes_enabled = 4\n[[mode]]\nnumber = 4\n"
                                       "name = \"SITE 4\"\nhidden = { 30 = \"01\" }\n"});
         return files;
       },
       ThreeModes},
      {"RandomOverThreeModes", [] { return Exported(ThreeModes()); }, [] { return Random(7, false); }},
      {"RandomOverRandom", [] { return Exported(Random(3, false)); }, [] { return Random(5, false); }},
      {"ThreeModesOverRandom", [] { return Exported(Random(9, false)); }, ThreeModes},
      {"SmallRandomOverSmallRandom", [] { return Exported(Random(11, true)); },
       [] { return Random(13, true); }},
  };
  return cases;
}

// The difference's lines that give a value (not its comments, headings or
// mode numbers).
int KeyLines(const std::string& text) {
  std::istringstream in(text);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    // Searching backwards from position 0 can match only at the start of the line. A [[mode]]
    // heading, its number and one name thus count as 1.
    if (line.empty() || line[0] == '#' || line[0] == '[' || line.rfind("number = ", 0) == 0)
      continue;
    ++n;
  }
  return n;
}

int BytesDiffering(const ArchiveBytes& a, const ArchiveBytes& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

// The field written tells whether a difference was produced; problem stays empty when the second
// reading succeeds too. Until then back is all zeros, so check written before comparing it.
struct RoundTrip {
  bool written = false;
  std::string text;
  ArchiveBytes base{};
  ArchiveBytes back{};
  std::string problem;
};

RoundTrip RunCase(const AgainstCase& c) {
  RoundTrip r;
  const std::vector<TextFile> base = c.base();
  std::vector<TextProblem> problems;
  // The base is read first, and a refusal there skips the writing. The writer also refuses a
  // difference that does not read back, so either failure ends with written false.
  if (!CodeplugFromTexts(base, r.base, problems) ||
      !CodeplugToTextAgainst(c.unit(), base, r.text, problems)) {
    r.problem = problems.empty() ? "?" : FormatTextProblem("base", problems[0]);
    return r;
  }
  r.written = true;
  // The difference goes last, because a later file's keys take the place of an earlier one's.
  std::vector<TextFile> all = base;
  all.push_back({"unit.toml", r.text});
  if (!CodeplugFromTexts(all, r.back, problems))
    r.problem = FormatTextProblem("unit.toml", problems[0]);
  return r;
}

class Against : public ::testing::TestWithParam<AgainstCase> {};

TEST_P(Against, TheBaseWithTheDifferenceIsTheUnitByteForByte) {
  const RoundTrip r = RunCase(GetParam());
  ASSERT_TRUE(r.written) << r.problem;
  ASSERT_EQ(r.problem, "") << r.text;
  const ArchiveBytes unit = GetParam().unit();
  // Comparing byte by byte names the first offset that is wrong and shows the text behind it,
  // where comparing whole arrays would dump both.
  for (size_t i = 0; i < unit.size(); ++i) ASSERT_EQ(r.back[i], unit[i]) << "byte " << i << "\n" << r.text;
}

// GoogleTest takes these as parts of test names, so a case's name must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, Against, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<AgainstCase>& p) { return p.param.name; });

// The round-trip table, for whoever reads the test's output.
TEST(AgainstTable, PrintsEveryCase) {
  std::printf("%-36s %6s %6s %6s  %s\n", "case", "bytes", "keys", "lines", "import(base, diff)");
  for (const AgainstCase& c : Cases()) {
    const RoundTrip r = RunCase(c);
    const ArchiveBytes unit = c.unit();
    int lines = 0;
    for (char ch : r.text) lines += ch == '\n';
    std::printf("%-36s %6d %6d %6d  %s\n", c.name, BytesDiffering(r.base, unit), KeyLines(r.text),
                lines, r.written && r.back == unit ? "byte-identical" : "DIFFERS");
    // EXPECT rather than ASSERT, so that one failing case does not cut the table short.
    EXPECT_TRUE(r.written && r.back == unit) << c.name;
  }
}

std::string Body(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    // Only whole comment lines and blank ones go; a comment trailing a key stays, which is why
    // expectations below include it.
    if (!line.empty() && line[0] != '#') out += line + "\n";
  }
  return out;
}

TEST(Against, WritesOnlyWhatDiffers) {
  std::string text;
  std::vector<TextProblem> problems;
  // Equal archives leave nothing but the header comments, so the body is empty.
  ASSERT_TRUE(CodeplugToTextAgainst(ThreeModes(), Exported(ThreeModes()), text, problems));
  EXPECT_EQ(Body(text), "") << text;
  EXPECT_THAT(text, HasSubstr("#   rptctl import base.toml THIS.toml -o NAME.UDT\n"));

  ArchiveBytes renamed = ThreeModes();
  SetName(renamed, 2, "SITE 2");
  Seal(renamed);
  ASSERT_TRUE(CodeplugToTextAgainst(renamed, Exported(ThreeModes()), text, problems));
  EXPECT_EQ(Body(text), "[[mode]]\nnumber = 2\nname = \"SITE 2\"\n");

  // Against a short file a key it leaves out is weighed against the default.
  const std::vector<TextFile> short_base = {
      {"base.toml", "[global]\nmodes_enabled = 2\n[[mode]]\nnumber = 2\nname = \"NO\"\n"}};
  // The count and the name equal the base's and are not written. The frequency range is absent
  // from the base, so it is weighed against the default and becomes the one key.
  ArchiveBytes unit = DefaultArchive();
  Byte(unit, 0, kModeCountByte) = 2;
  SetName(unit, 2, "NO");
  Byte(unit, 0, kFrequencyRangeByte) = 1;
  Seal(unit);
  ASSERT_TRUE(CodeplugToTextAgainst(unit, short_base, text, problems));
  EXPECT_EQ(Body(text),
            "[global]\nrepeater_frequency_range = \"UHF\"          # \"VHF\" or \"UHF\"\n");
}

TEST(Against, SetsBackWhatTheBaseGivesAndTheUnitDoesNot) {
  std::string text;
  std::vector<TextProblem> problems;
  ASSERT_TRUE(CodeplugToTextAgainst(Fewer(FiveModes(), 3, true), Exported(FiveModes()), text,
                                    problems));
  // The trailing space is deliberate: it ends the number, so 3 cannot match 30 or 31.
  EXPECT_THAT(Body(text), HasSubstr("[global]\nmodes_enabled = 3 "));
  // FiveModes gave mode 4 a name and byte 9, so exactly these two keys return to the default
  // record's values, name first.
  EXPECT_THAT(Body(text), HasSubstr("[[mode]]\nnumber = 4\nname = \"MODE   4\"\n"
                                    "encrypt_hybrid = \"Hybrid 1\"\n"));
  ASSERT_TRUE(CodeplugToTextAgainst(ThreeModes(), Exported(OddHiddenBytes()), text, problems));
  // The base holds its record past the count as an unused block (export
  // writes only the modes enabled as [[mode]]), so it is set back there.
  EXPECT_THAT(Body(text), HasSubstr("[unused_blocks]\n40 = \"4D4F444520203430000000"));
  // The hex above spells "MODE  40" followed by zeros. A block is written whole even when it is
  // all zeros, since the base holds other bytes there.
  EXPECT_THAT(Body(text), HasSubstr("\n130 = \"0000"));
}

TEST(Against, ABadBaseIsNamedByFileAndLine) {
  // A marker value, to prove that a refused base leaves the output string untouched.
  std::string text = "kept";
  std::vector<TextProblem> problems;
  EXPECT_FALSE(CodeplugToTextAgainst(ThreeModes(),
                                     std::vector<TextFile>{{"base.toml", "[global]\nx = 1\n"}},
                                     text, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].file, "base.toml");
  EXPECT_EQ(problems[0].line, 2);
  EXPECT_EQ(text, "kept");
}

// Any two codeplugs, one the base of the other.
TEST(Against, HoldsForSeededRandomPairs) {
  for (unsigned seed = 100; seed < 140; ++seed) {
    const bool small = seed % 2 == 0;
    const ArchiveBytes base = Random(seed, small);
    // Even seeds make a small base, odd ones a full one, and a seed divisible by 3 gives the unit
    // the other kind: 102 sets a full unit against a small base. Adding 1000 keeps unit seeds
    // apart from base seeds.
    const ArchiveBytes unit = seed % 3 == 0 ? Random(seed + 1000, !small) : Random(seed + 1000, small);
    // The lambdas refer to this iteration's locals, so the case must not outlive the loop body.
    AgainstCase c{"random", [&] { return Exported(base); }, [&] { return unit; }};
    const RoundTrip r = RunCase(c);
    ASSERT_TRUE(r.written) << seed << ": " << r.problem;
    ASSERT_EQ(r.back, unit) << seed;
  }
}

}  // namespace
