/*
 * Checks rptalign's tables by their widths and by what the shared menu and prompt routines draw
 * from them. The Shell is built straight on a test platform, without an Aligner or a serial line.
 */
#include "align/align_tables.h"

#include <gtest/gtest.h>

#include "shell/menu.h"
#include "shell/messages.h"
#include "tests/harness/test_platform.h"

namespace {

struct AlignTablesTest : ::testing::Test {
  TestPlatform tp;
  Shell sh{&tp.p, &kAlignTables, {}};
  Platform& p = tp.p;
};

TEST_F(AlignTablesTest, TitlesAreThePaddedWidths) {
  // In the order of the screen numbers; only the decrypted audio title, the last, is wider.
  const size_t widths[] = {26, 26, 26, 26, 26, 26, 30};
  for (size_t i = 0; i < kAlignTables.screen_titles.size(); ++i) {
    EXPECT_EQ(kAlignTables.screen_titles[i].title.size(), widths[i]) << i;
    EXPECT_EQ(kAlignTables.screen_titles[i].prompt.size(), 31u) << i;
  }
  for (const KeyBarLabels& k : kAlignTables.key_bars) {
    EXPECT_EQ(k.row23.size(), 80u);
    EXPECT_EQ(k.row24.size(), 80u);
  }
}

TEST_F(AlignTablesTest, ServiceMenuPage) {
  DrawMenuPage(sh, kAlignPageMain);
  EXPECT_EQ(Text(p, 3, 2, 18), "KESTRANE Varnello ");
  EXPECT_EQ(Text(p, 3, 4, 26), "Service Alignment Menu    ");
  EXPECT_EQ(Text(p, 23, 11, 35), "F2  - REPEATER ALIGNMENT: TX and RX");
  EXPECT_EQ(Text(p, 23, 19, 30), "F10 - EXIT/Return To Main Menu");
  EXPECT_EQ(Text(p, 57, 7, 20), std::string(20, ' '));  // no controller version
}

TEST_F(AlignTablesTest, KeySetsNineAndEleven) {
  // Set eleven has no F3, so F3, the letter and F4 each beep, three tones in all, before F10 is
  // taken.
  tp.terminal.Press({F(3), Ch('a'), F(4), F(10)});
  EXPECT_EQ(SelectMenu(sh, kAlignPageRepeater, kAlignKeySetTwo), 10);
  EXPECT_EQ(p.tones_started, 3);
  // The same F3 is a valid choice under set nine.
  tp.terminal.Press({F(3)});
  EXPECT_EQ(SelectMenu(sh, kAlignPageSecureCard, kAlignKeySetThree), 3);
}

TEST_F(AlignTablesTest, PromptsAtColumn42) {
  ShowPrompt(sh, kAlignPromptUnsaved);
  EXPECT_EQ(Text(p, 42, 3, 37), "   Alignment Value Was Changed But   ");
  EXPECT_EQ(Text(p, 42, 4, 37), "           Has Not Been Saved.       ");
  EXPECT_EQ(Text(p, 42, 5, 37), "   F2-ABORT EXIT   F10-EXIT/NO SAVE  ");
  EXPECT_FALSE(CursorVisible(p.screen));
  ShowPrompt(sh, kAlignPromptClear);
  for (int row = 3; row <= 5; ++row) EXPECT_EQ(Text(p, 42, row, 37), std::string(37, ' '));
  // The generation moves when the screen is written to, so an equal value shows that the undefined
  // kind 1 drew nothing.
  uint64_t gen = p.screen.generation;
  ShowPrompt(sh, PromptKind{1});
  EXPECT_EQ(p.screen.generation, gen);
}

}  // namespace
