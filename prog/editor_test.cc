#include "prog/editor.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "codeplug/parameter_pages.h"
#include "prog/codeplug_checks.h"
#include "prog/editor_test_fixture.h"
#include "prog/field_editing.h"
#include "prog/programmer_tables.h"
#include "shell/keys.h"
#include "shell/messages.h"
#include "tests/harness/test_platform.h"

namespace {

// One run of the editor from the Change/Create/View menu's choice, on an
// image as the program starts with it, typing the keys one by one.
struct EditorRun {
  EditorRun() {
    tp.p.files.current_directory = dir.path;
    InitCodeplugBlocks(im, 0, kLastBlock, 0, kBlockSize - 1);
    SetCursor(sh, 0);
  }
  void Go(const std::vector<Key>& keys, int16_t entry) {
    for (Key k : keys) tp.terminal.Press({k});
    returned = RunScript([&] { EditParameters(sh, im, ed, entry); });
  }
  void Go(const std::vector<Key>& keys, EditorPage page) { Go(keys, ChangeMenuChoice(page)); }
  std::string Shown(int col, int line, int len) const { return Text(tp.p, col, line, len); }
  std::string Name(int block) const {
    std::string s;
    for (int j = 0; j < kModeNameLength; ++j) s.push_back(static_cast<char>(ImageByte(im, block, j)));
    return s;
  }

  ScratchDirectory dir;
  TestPlatform tp;
  Shell sh{&tp.p, &kProgrammerTables, {}};
  CodeplugImage im;
  EditorState ed;
  bool returned = false;
};

std::vector<Key> Typed(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(Ch(c));
  return keys;
}

void Append(std::vector<Key>& keys, const std::vector<Key>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
}

bool RecordIsDefault(const CodeplugImage& im, int block) {
  for (int j = 0; j < kBlockSize; ++j) {
    if (ImageByte(im, block, j) != DefaultImageByte(block, j)) return false;
  }
  return true;
}

// What a technician does on the pages can never take the image outside what
// the repeater accepts, nor leave stale records beyond the count.
void ExpectImageWithinLimits(const CodeplugImage& im, const EditorState& ed) {
  int n = ModeCount(im);
  ASSERT_GE(n, 1);
  ASSERT_LE(n, kMaxModes);
  CodeplugImage copy = im;
  TestPlatform quiet;
  Shell sh{&quiet.p, &kProgrammerTables, {}};
  EXPECT_FALSE(CheckCodeplugLimits(sh, copy));
  for (int m = 1; m <= n; ++m) {
    for (int j = 0; j < kModeNameLength; ++j) {
      uint8_t c = ImageByte(im, m, j);
      EXPECT_TRUE(IsNameCharacter(c) && !(c >= 'a' && c <= 'z')) << "mode " << m << " byte " << j;
    }
    for (int j = kModeWideFirstByte; j <= kModeWideLastByte; ++j) {
      EXPECT_EQ(ImageByte(im, m, j), ImageByte(im, 1, j)) << "mode " << m << " byte " << j;
    }
  }
  for (int b = n + 1; b <= kLastBlock; ++b) EXPECT_TRUE(RecordIsDefault(im, b)) << "block " << b;
  EXPECT_GE(ed.mode, 1);
}

// The scenario a technician walks on a fresh codeplug: three modes, two of
// them named, the middle one deleted. The editor is run afresh for each step
// with the keys so far, and the screen checked where the keys run out.
TEST(EditorScenario, ThreeModesNamedAndTheMiddleOneDeleted) {
  std::vector<Key> keys;
  auto step = [&](const std::vector<Key>& more) {
    Append(keys, more);
    auto run = std::make_unique<EditorRun>();
    run->Go(keys, kGlobalPage);
    return run;
  };

  auto r = step({});
  EXPECT_EQ(r->Shown(3, 4, 25), "Global Parameters Menu   ");
  EXPECT_EQ(r->Shown(4, 12, 30), "# Modes Enabled............001");
  EXPECT_EQ(AttrAt(r->tp.p, 31, 11), kHighlight);

  r = step({kTab});
  EXPECT_EQ(AttrAt(r->tp.p, 31, 12), kHighlight);
  EXPECT_EQ(AttrAt(r->tp.p, 31, 11), kGrey);
  EXPECT_TRUE(CursorVisible(r->tp.p.screen));
  EXPECT_EQ(r->tp.p.screen.cursor_col, 31);
  EXPECT_EQ(r->tp.p.screen.cursor_row, 12);

  r = step(Typed("003"));
  EXPECT_EQ(r->Shown(31, 12, 3), "003");
  for (int col = 31; col <= 33; ++col) EXPECT_EQ(AttrAt(r->tp.p, col, 12), kHighlight);
  EXPECT_EQ(r->Shown(44, 5, 36), std::string(36, ' '));
  EXPECT_EQ(r->tp.p.tones_started, 0);
  EXPECT_EQ(ModeCount(r->im), 1);  // not stored before the page is left

  r = step({F(10)});
  EXPECT_EQ(r->Shown(3, 4, 25), "Change/Create/View Menu  ");
  EXPECT_EQ(r->Shown(23, 13, 46), "F4  - CHANGE/CREATE/VIEW  SuperMode Parameters");
  EXPECT_EQ(ModeCount(r->im), 3);
  EXPECT_EQ(r->Name(3), "MODE   3");

  r = step({F(4)});
  EXPECT_EQ(r->Shown(3, 4, 25), "SuperMode Parameters Menu");
  EXPECT_EQ(r->Shown(4, 10, 14), "SuperMode  001");
  EXPECT_EQ(r->Shown(4, 11, 35), "SuperMode Name.............MODE   1");
  EXPECT_EQ(r->Shown(17, 23, 8), "PREVIOUS");
  EXPECT_TRUE(CursorVisible(r->tp.p.screen));

  r = step({F(4)});
  EXPECT_EQ(r->Shown(15, 10, 3), "002");
  EXPECT_EQ(r->Shown(31, 11, 8), "MODE   2");

  r = step(Typed("RELAY2  "));
  EXPECT_EQ(r->Shown(31, 11, 8), "RELAY2  ");
  for (int col = 31; col <= 38; ++col) EXPECT_EQ(AttrAt(r->tp.p, col, 11), kHighlight);

  r = step({F(4)});
  EXPECT_EQ(r->Shown(15, 10, 3), "003");
  EXPECT_EQ(r->Shown(31, 11, 8), "MODE   3");
  EXPECT_EQ(r->Name(2), "RELAY2  ");

  std::vector<Key> base = Typed("BASE");
  Append(base, {kDel, kDel, kDel, kDel});
  r = step(base);
  EXPECT_EQ(r->Shown(31, 11, 8), "BASE    ");
  EXPECT_EQ(r->ed.mode_name, "BASE");

  r = step({F(3)});
  EXPECT_EQ(r->Shown(15, 10, 3), "002");
  EXPECT_EQ(r->Shown(31, 11, 8), "RELAY2  ");
  EXPECT_EQ(r->Name(3), "BASE    ");

  r = step({F(4)});
  EXPECT_EQ(r->Shown(15, 10, 3), "003");
  EXPECT_EQ(r->Shown(31, 11, 8), "BASE    ");

  r = step({F(3)});
  EXPECT_EQ(r->Shown(15, 10, 3), "002");
  EXPECT_EQ(r->Shown(31, 11, 8), "RELAY2  ");

  r = step({F(2)});
  EXPECT_EQ(r->Shown(44, 3, 31), "Do you want this mode deleted ?");
  EXPECT_EQ(r->Shown(44, 5, 31), "   F2-DELETE    F10-ABORT DEL  ");
  EXPECT_EQ(r->tp.p.tones_started, 1);

  r = step({F(2)});
  EXPECT_EQ(r->Shown(44, 3, 31), std::string(31, ' '));
  EXPECT_EQ(r->Shown(15, 10, 3), "002");
  EXPECT_EQ(r->Shown(31, 11, 8), "BASE    ");
  EXPECT_EQ(ModeCount(r->im), 2);

  r = step({F(10)});
  EXPECT_EQ(r->Shown(3, 4, 25), "Change/Create/View Menu  ");
  EXPECT_EQ(ModeCount(r->im), 2);
  EXPECT_EQ(r->Name(1), "MODE   1");
  EXPECT_EQ(r->Name(2), "BASE    ");
  EXPECT_TRUE(RecordIsDefault(r->im, 3));
  ExpectImageWithinLimits(r->im, r->ed);

  r = step({F(10)});
  EXPECT_TRUE(r->returned);
  EXPECT_EQ(r->tp.p.tones_started, 1);
}

TEST(EditorPages, GlobalPageStoredWhenLeft) {
  EditorRun r;
  std::vector<Key> keys = {kUp, kTab};
  Append(keys, Typed("005"));
  Append(keys, {kTab, kUp, F(2), kUp, kTab, kUp, F(10), F(10), F(10)});
  r.Go(keys, kGlobalPage);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(ImageByte(r.im, 0, kFrequencyRangeByte), 1);
  EXPECT_EQ(ModeCount(r.im), 5);
  EXPECT_EQ(ImageByte(r.im, 0, kCloakwireByte), 4);
  EXPECT_EQ(ImageByte(r.im, 0, kSecureOptionByte), 1);
  EXPECT_EQ(ImageByte(r.im, 0, kSecureDuplexByte), 1);
  EXPECT_EQ(r.Name(5), "MODE   5");
  for (int j : {0, 1, 5, 6}) EXPECT_EQ(ImageByte(r.im, 0, j), 0) << j;  // not the editor's
  ExpectImageWithinLimits(r.im, r.ed);
}

TEST(EditorPages, LoweringTheCountResetsTheRecordsAbove) {
  EditorRun r;
  ImageByte(r.im, 0, kModeCountByte) = 3;
  ImageByte(r.im, 3, 0) = 'X';
  ImageByte(r.im, 3, 12) = 1;
  std::vector<Key> keys = {kTab};
  Append(keys, Typed("001"));
  Append(keys, {F(10), F(10)});
  r.Go(keys, kGlobalPage);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(ModeCount(r.im), 1);
  EXPECT_TRUE(RecordIsDefault(r.im, 2));
  EXPECT_TRUE(RecordIsDefault(r.im, 3));
}

TEST(EditorPages, ModeWidePageStoredIntoEveryMode) {
  EditorRun r;
  ImageByte(r.im, 0, kModeCountByte) = 3;
  r.Go({kUp, kTab, kUp, kUp, kUp, kTab, kDown, kTab, kUp, kTab, kUp, kTab, kUp, F(10), F(10)},
       kModeWidePage);
  ASSERT_TRUE(r.returned);
  const uint8_t expected[] = {1, 3, 255, 1, 1, 1};
  for (int m = 1; m <= 3; ++m) {
    for (int j = 0; j < 6; ++j) EXPECT_EQ(ImageByte(r.im, m, 22 + j), expected[j]) << m << "/" << j;
  }
  EXPECT_TRUE(RecordIsDefault(r.im, 4));
  ExpectImageWithinLimits(r.im, r.ed);
}

TEST(EditorPages, SuperModePageStoredWhenLeft) {
  EditorRun r;
  ImageByte(r.im, 0, kModeCountByte) = 2;
  ImageByte(r.im, 3, 0) = 'Z';  // beyond the count: reset when the page is left
  std::vector<Key> keys = {kTab, kUp, F(4)};
  Append(keys, Typed("x"));
  Append(keys, {kTab, kTab, kTab, kUp, kShiftTab, kShiftTab, kShiftTab, F(10), F(10)});
  r.Go(keys, kSuperModePage);
  ASSERT_TRUE(r.returned);
  EXPECT_EQ(ImageByte(r.im, 1, 8), 1);
  EXPECT_EQ(r.Name(2), "XODE   2");
  EXPECT_EQ(ImageByte(r.im, 2, 10), 1);
  EXPECT_EQ(ImageByte(r.im, 2, 18), 0);
  EXPECT_TRUE(RecordIsDefault(r.im, 3));
  ExpectImageWithinLimits(r.im, r.ed);
}

TEST(EditorPages, SuperModePageOpensOnModeOne) {
  EditorRun r;
  ImageByte(r.im, 0, kModeCountByte) = 2;
  r.Go({F(4), F(10), F(4)}, kSuperModePage);
  EXPECT_FALSE(r.returned);
  EXPECT_EQ(r.ed.mode, 1);
  EXPECT_EQ(r.Shown(15, 10, 3), "001");
}

TEST(EditorPages, HelpFromTheMenuReturnsToIt) {
  EditorRun r;
  r.Go({F(10)}, 0);
  EXPECT_TRUE(r.returned);
  EXPECT_EQ(r.Shown(3, 4, 25), "Change/Create/View Menu  ");
}

// With a count of 0 (let through by the limit check) the SuperMode page
// works on record 1, which lies beyond the codeplug: the count stays, block 0
// keeps its bytes and record 1 is reset when the page is left.
TEST(EditorPages, ACountOfZeroKeepsBlockZeroIntact) {
  EditorRun r;
  ImageByte(r.im, 0, kModeCountByte) = 0;
  CodeplugImage before = r.im;
  std::vector<Key> keys = Typed("abc");
  Append(keys, {F(3), F(4), F(2), F(1), kTab, kUp, F(10), F(10)});
  r.Go(keys, kSuperModePage);
  ASSERT_TRUE(r.returned);
  for (int j = 0; j < kBlockSize; ++j) EXPECT_EQ(ImageByte(r.im, 0, j), ImageByte(before, 0, j)) << j;
  EXPECT_TRUE(RecordIsDefault(r.im, 1));
}

// Thousands of random keys on each page, F10 ending the run: the editor
// never fails and the image stays within its limits whatever was typed. The
// editor is entered again on the same page each time F10 on its menu ends
// it, until every key has been typed.
TEST(EditorRandomKeys, ImageStaysWithinLimits) {
  std::vector<Key> pool = {
      kUp, kDown, kLeft, kRight, kIns, kDel, kShiftTab, kTab, kEnter, kBackspace, kEsc,
      F(1), F(2), F(2), F(3), F(4), F(5), F(9), Ext(kScanHome), Ext(kScanPgUp), Ext(kScanEnd),
      Ch(' '), Ch('#'), Ch('!'), Ch('~'), Ch('`'), Ch('('), Ch('_'), Ch('@'), Ch('{'), Ch('\x7f'),
  };
  for (char c = '0'; c <= '9'; ++c) {
    pool.push_back(Ch(c));
    pool.push_back(Ch(c));
  }
  for (char c : std::string_view("AZqz8264hH")) pool.push_back(Ch(c));

  for (EditorPage page : {kGlobalPage, kModeWidePage, kSuperModePage}) {
    const int16_t entry = ChangeMenuChoice(page);
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(::testing::Message() << "page " << entry << " seed " << seed);
      std::mt19937 rng(seed * 100 + static_cast<unsigned>(entry));
      EditorRun r;
      if (seed == 2) r.dir.PutNumberedHelp(540);  // help pages take a key each
      if (seed == 3) ImageByte(r.im, 0, kModeCountByte) = 0;  // as an archive may bring it
      for (int i = 0; i < 4000; ++i) {
        // Now and then a page is left, so that the menu opens others.
        if (rng() % 300 == 0) {
          r.tp.terminal.Press({F(10)});
        } else if (rng() % 400 == 0) {
          r.tp.terminal.Press({Ext(static_cast<uint8_t>(rng() % 256))});
        } else {
          r.tp.terminal.Press({pool[rng() % pool.size()]});
        }
      }
      for (int i = 0; i < 6; ++i) r.tp.terminal.Press({F(10)});
      // The last entry may find one F10 left: it leaves the page and then
      // waits on the menu, with the page stored all the same.
      int entries = 0;
      auto enter = [&] { EditParameters(r.sh, r.im, r.ed, entry); };
      while (!r.tp.terminal.ScriptDone() && RunScript(enter)) ++entries;
      EXPECT_GE(entries, 1);
      EXPECT_TRUE(r.tp.terminal.ScriptDone());
      EXPECT_GT(r.tp.p.tones_started, 100);  // plenty of keys were refused on the way
      if (ModeCount(r.im) == 0) {
        // Left as it came unless the Global page took a count; then no
        // record belongs to the codeplug and all of them hold defaults.
        EXPECT_EQ(seed, 3u);
        for (int b = 1; b <= kLastBlock; ++b) EXPECT_TRUE(RecordIsDefault(r.im, b)) << b;
      } else {
        ExpectImageWithinLimits(r.im, r.ed);
      }
    }
  }
}

}  // namespace
