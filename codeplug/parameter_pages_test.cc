/*
 * Checks the texts and number readers with worked values, then walks the page tables to see that
 * they agree with each other. The walk works out from a field's number where its row must be and
 * looks there, so a field added without its row or column count makes it fail. The last test pins
 * which blocks each image area is read from and written into.
 */
#include "codeplug/parameter_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DelayTexts, FormattedAsNineCharacters) {
  // The cases sit on both sides of 1000 and 10000 ms, where the unit and its padding change.
  struct Case { int ms; const char* text; } cases[] = {
      {0, "0.00   ms"}, {100, "100.00 ms"}, {900, "900.00 ms"}, {1000, "1.00    s"},
      {9900, "9.90    s"}, {10000, "10.00   s"}, {25500, "25.50   s"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTimeValue(c.ms), c.text) << c.ms;
}

TEST(DelayTexts, StepWrapsAtBothEnds) {
  EXPECT_EQ(SteppedTimeValue(25500, +1), 0);
  EXPECT_EQ(SteppedTimeValue(0, -1), 25500);
  EXPECT_EQ(SteppedTimeValue(25500, -1), 25400);
  EXPECT_EQ(SteppedTimeValue(100, +1), 200);
}

TEST(ModeCountText, ReadAsDecimal) {
  struct Case { const char* text; int value; } cases[] = {
      {"001", 1}, {"128", 128}, {"12", 12}, {"", 0}, {"   ", 0}, {" 05", 5}, {"1 2", 0}, {"x1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ModeCountValue(c.text), c.value) << c.text;
  EXPECT_EQ(ModeCountText(7), "007");
  EXPECT_EQ(PaddedName("AB"), "AB      ");
  EXPECT_EQ(PaddedName("ABCDEFGH"), "ABCDEFGH");
}

// Every row names the field that stands on it, and a choice's texts are of
// one width so that a new value covers the old.
TEST(PageTables, FieldsSitOnTheirRows) {
  for (int page = 1; page <= 4; ++page) {
    const PageDef& pd = *PageOf(static_cast<EditorPage>(page));
    ASSERT_EQ(static_cast<int>(pd.fields.size()), FieldCount(pd)) << page;
    for (int k = 0; k < FieldCount(pd); ++k) {
      const FieldDef& fd = pd.fields[static_cast<size_t>(k)];
      const bool left = k < pd.left_last;
      // Field 6 of the ModeWide page is the first on the right: 6 - 6 + 1 = row 1, below the
      // heading in row 0.
      const int row = left ? k + 1 : k - pd.left_last + 1;
      const RowDef& rd = RowOf(pd, left ? kLeftColumn : kRightColumn, row);
      if (fd.kind != FieldKind::kPttLine) {
        EXPECT_EQ(rd.field, k) << page << "/" << k;
      }
      if (fd.kind == FieldKind::kChoice) {
        EXPECT_EQ(fd.max + 1, static_cast<int>(fd.texts.size()));
      }
      EXPECT_EQ(IsTextEntry(fd), fd.kind == FieldKind::kModeCount || fd.kind == FieldKind::kName);
      for (std::string_view t : fd.texts) EXPECT_EQ(t.size(), fd.texts[0].size()) << t;
    }
  }
  // 0 and 5 lie just outside the pages; SuperMode has fields 0 to 8, so 9 is its first missing
  // one.
  EXPECT_EQ(PageOf(EditorPage{0}), nullptr);
  EXPECT_EQ(PageOf(EditorPage{5}), nullptr);
  EXPECT_EQ(FieldOf(kSuperModePage, 9), nullptr);
}

// The blocks a value is read from and written into, by where it lives.
TEST(PageTables, BindingBlocks) {
  CodeplugImage im{};
  im.bytes[kModeCountByte] = 3;
  const ValueBinding global{.kind = BindingKind::kValue, .area = ImageArea::kGlobalBlock, .slot = 0, .byte = 0,
      .divisor = 1, .load = true, .store = true};
  const ValueBinding wide{.kind = BindingKind::kValue, .area = ImageArea::kModeWide, .slot = 0, .byte = 0,
      .divisor = 1, .load = true, .store = true};
  const ValueBinding record{.kind = BindingKind::kValue, .area = ImageArea::kCurrentModeRecord, .slot = 0, .byte = 0,
      .divisor = 1, .load = true, .store = true};
  EXPECT_EQ(BindingBlock(global, 5), 0);
  EXPECT_EQ(BindingBlock(wide, 5), 1);
  EXPECT_EQ(BindingBlock(record, 5), 5);
  // Starting at -1, which is no block, shows that both results are set.
  int first = -1;
  int last = -1;
  BindingStoreBlocks(im, wide, 2, first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 3);
  BindingStoreBlocks(im, record, 2, first, last);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 2);
  BindingStoreBlocks(im, global, 2, first, last);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  // With no records the range becomes 1 to 0, which is empty.
  im.bytes[kModeCountByte] = 0;
  BindingStoreBlocks(im, wide, 2, first, last);
  EXPECT_GT(first, last);  // no record to write into
}

}  // namespace
