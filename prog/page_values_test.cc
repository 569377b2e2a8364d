/*
 * Checks the loading, storing and row texts of the parameter pages, and the geometry of labels and
 * fields, without drawing a screen. The page tests plant raw bytes in the image, load them into
 * the editor state, and then check that state, the bytes stored from it or the row texts made from
 * it. Slots and bytes are often given as plain numbers, so a change to the page tables has to be
 * matched here.
 */
#include "prog/page_values.h"

#include <gtest/gtest.h>

#include <string>

#include "prog/page_layout.h"

namespace {

// A default image and a fresh editor state; no screen.
struct PagesTest : ::testing::Test {
  PagesTest() { InitCodeplugBlocks(im, 0, kLastBlock, 0, kBlockSize - 1); }
  void SetModeCount(int n) { ImageByte(im, 0, kModeCountByte) = static_cast<uint8_t>(n); }
  std::string ModeName(int block) const {
    std::string s;
    for (int j = 0; j < kModeNameLength; ++j) s.push_back(static_cast<char>(ImageByte(im, block, j)));
    return s;
  }
  CodeplugImage im;
  EditorState ed;
};

TEST(TimeValues, FormattedAsNineCharacters) {
  // The byte counts steps of 100 ms. Byte 9 is 900 ms and still shown in ms; byte 10 is 1000 ms
  // and shown as 1.00 s, with blanks keeping the text at nine characters.
  struct Case { uint8_t byte; const char* text; } cases[] = {
      {0, "0.00   ms"}, {1, "100.00 ms"}, {9, "900.00 ms"}, {10, "1.00    s"},
      {99, "9.90    s"}, {100, "10.00   s"}, {255, "25.50   s"},
  };
  for (const Case& c : cases) {
    CodeplugImage im;
    EditorState ed;
    ImageByte(im, 1, 23) = c.byte;
    ImageByte(im, 1, 24) = c.byte;
    LoadPageValues(im, ed, kModeWidePage, 1);
    EXPECT_EQ(ed.time_ms[0], 100 * c.byte);
    EXPECT_EQ(ed.time_text[0], c.text) << int{c.byte};
    EXPECT_EQ(ed.time_text[1], c.text);
    EXPECT_EQ(ed.time_text[0].size(), 9u);
    EXPECT_EQ(ed.values[3], 0);  // the time lives beside the value slots
  }
}

TEST(TimeValues, StepWrapsAtBothEnds) {
  EditorState ed;
  ed.time_ms = {25500, 0};
  // Field 3 is time slot 0 and field 4 is slot 1. One step up from 25500, the time of byte 255,
  // gives 0, and one step down from 0 gives 25500.
  StepTimeValue(ed, +1, 3);
  EXPECT_EQ(ed.time_ms[0], 0);
  EXPECT_EQ(ed.time_text[0], "0.00   ms");
  StepTimeValue(ed, -1, 4);
  EXPECT_EQ(ed.time_ms[1], 25500);
  EXPECT_EQ(ed.time_text[1], "25.50   s");
  StepTimeValue(ed, -1, 4);
  EXPECT_EQ(ed.time_text[1], "25.40   s");
}

TEST_F(PagesTest, GlobalLoadsAndStoresBlockZero) {
  // The byte is divided by 4 on loading and multiplied by 4 on storing, so 1 and 3 load as 0 and
  // are stored as 0, while 4 loads as 1 and is stored as 4.
  struct Case { uint8_t byte4; int16_t shown; uint8_t stored; } cases[] = {
      {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 1, 4},
  };
  for (const Case& c : cases) {
    ImageByte(im, 0, kCloakwireByte) = c.byte4;
    LoadPageValues(im, ed, kGlobalPage, 1);
    EXPECT_EQ(ed.values[2], c.shown);
    StorePageValues(im, ed, kGlobalPage);
    EXPECT_EQ(ImageByte(im, 0, kCloakwireByte), c.stored);
  }
  ImageByte(im, 0, kFrequencyRangeByte) = 1;
  SetModeCount(7);
  LoadPageValues(im, ed, kGlobalPage, 1);
  EXPECT_EQ(ed.values[0], 1);
  EXPECT_EQ(ed.mode_count, 7);
  EXPECT_EQ(ed.mode_count_text, "007");
  ed.values[0] = 0;
  // mode_count still holds 7, so a 12 in the image shows that the count is stored from its text.
  ed.mode_count_text = "12";  // as Del leaves it
  StorePageValues(im, ed, kGlobalPage);
  EXPECT_EQ(ImageByte(im, 0, kFrequencyRangeByte), 0);
  EXPECT_EQ(ModeCount(im), 12);
  SetModeCount(128);
  LoadPageValues(im, ed, kGlobalPage, 1);
  EXPECT_EQ(ed.mode_count_text, "128");
}

TEST_F(PagesTest, ModeWideStoresIntoEveryModeOfTheCount) {
  SetModeCount(3);
  ImageByte(im, 1, 22) = 4;
  ImageByte(im, 1, 23) = 12;
  ImageByte(im, 1, 27) = 1;
  LoadPageValues(im, ed, kModeWidePage, 1);
  EXPECT_EQ(ed.values[0], 4);
  EXPECT_EQ(ed.values[7], 1);
  ed.values[5] = 2;
  ed.time_ms[1] = 25500;
  StorePageValues(im, ed, kModeWidePage);
  // Mode 4 lies past the count of 3 and must keep its zeros. Bytes 22 and 23 were set in mode 1
  // only, so finding them in modes 2 and 3 shows that the store copies them.
  for (int m = 1; m <= 4; ++m) {
    const bool in = m <= 3;
    EXPECT_EQ(ImageByte(im, m, 22), in ? 4 : 0) << m;
    EXPECT_EQ(ImageByte(im, m, 23), in ? 12 : 0) << m;
    EXPECT_EQ(ImageByte(im, m, 24), in ? 255 : 0) << m;
    EXPECT_EQ(ImageByte(im, m, 25), in ? 2 : 0) << m;
    EXPECT_EQ(ImageByte(im, m, 27), in ? 1 : 0) << m;
  }

  SetModeCount(0);
  CodeplugImage before = im;
  // Byte 25 of modes 1 to 3 holds 2 by now, so a store that ignored the count of 0 would turn it
  // into 1 and fail the comparison.
  ed.values[5] = 1;
  StorePageValues(im, ed, kModeWidePage);
  EXPECT_EQ(im.bytes, before.bytes);
}

TEST_F(PagesTest, SuperModeRecordRoundTrip) {
  SetModeCount(2);
  for (int j = 0; j < 8; ++j) ImageByte(im, 2, j) = static_cast<uint8_t>("AB      "[j]);
  // On this page slot s belongs to byte s + 7 from slot 1 on: slot 1 is byte 8, slot 8 is byte 15
  // and slot 9 is byte 16.
  for (int j = 8; j <= 15; ++j) ImageByte(im, 2, j) = 1;
  ImageByte(im, 2, 16) = 7;  // reserved, carried through
  ImageByte(im, 2, 17) = 9;
  ImageByte(im, 2, 18) = 5;  // reserved, always written as 0
  LoadPageValues(im, ed, kSuperModePage, 2);
  EXPECT_EQ(ed.mode_name, "AB      ");
  EXPECT_EQ(ed.mode_count, 2);
  EXPECT_EQ(ed.values[0], 0);
  EXPECT_EQ(ed.values[1], 1);
  EXPECT_EQ(ed.values[8], 1);
  EXPECT_EQ(ed.values[9], 7);
  // Byte 18 holds 5 but its slot is still 0, and that 0 is what the store below writes.
  EXPECT_EQ(ed.values[11], 0);

  // The load took mode 2 as an argument, but the store goes by ed.mode, so it has to be set too.
  ed.mode = 2;
  ed.mode_name = "XY";
  ed.values[3] = 2;
  StorePageValues(im, ed, kSuperModePage);
  EXPECT_EQ(ModeName(2), "XY      ");
  EXPECT_EQ(ed.mode_name, "XY      ");
  EXPECT_EQ(ImageByte(im, 2, 10), 2);
  EXPECT_EQ(ImageByte(im, 2, 16), 7);
  EXPECT_EQ(ImageByte(im, 2, 17), 9);
  EXPECT_EQ(ImageByte(im, 2, 18), 0);
  EXPECT_EQ(ModeName(1), "MODE   1");  // no other record
}

TEST_F(PagesTest, SecureOptionIsBlockZeroBytesSevenAndEight) {
  ImageByte(im, 0, kSecureOptionByte) = 1;
  LoadPageValues(im, ed, kSecureOptionPage, 1);
  EXPECT_EQ(ed.values[0], 1);
  EXPECT_EQ(ed.values[1], 0);
  ed.values = {0, 1};
  StorePageValues(im, ed, kSecureOptionPage);
  EXPECT_EQ(ImageByte(im, 0, kSecureOptionByte), 0);
  EXPECT_EQ(ImageByte(im, 0, kSecureDuplexByte), 1);
}

TEST_F(PagesTest, LoadClearsEveryValueFirst) {
  ed.values.fill(3);
  LoadPageValues(im, ed, kSecureOptionPage, 1);
  // This page loads slots 0 and 1, so the 3s in the slots after them can go only through the
  // clearing.
  for (size_t i = 2; i < ed.values.size(); ++i) EXPECT_EQ(ed.values[i], 0) << i;
}

TEST_F(PagesTest, RowValueTexts) {
  SetModeCount(3);
  ImageByte(im, 0, kCloakwireByte) = 4;
  // This one byte gives the three texts on left rows 1 to 3 of the ModeWide page.
  ImageByte(im, 1, 22) = 3;
  ImageByte(im, 1, 23) = 1;
  ImageByte(im, 1, 25) = 2;
  ImageByte(im, 1, 27) = 1;
  ImageByte(im, 1, 8) = 1;
  ImageByte(im, 1, 10) = 2;
  ImageByte(im, 1, 15) = 1;
  // Row 0 is empty because it is the heading, and Global's left row 4 because it has no value.
  // Trailing blanks count: "Enabled " is as wide as "Disabled".
  struct Case { EditorPage page; int column, row; const char* text; } cases[] = {
      {kGlobalPage, kLeftColumn, 0, ""},
      {kGlobalPage, kLeftColumn, 1, "VHF"},
      {kGlobalPage, kLeftColumn, 2, "003"},
      {kGlobalPage, kLeftColumn, 3, "Enabled "},
      {kGlobalPage, kLeftColumn, 4, ""},
      {kGlobalPage, kRightColumn, 0, ""},
      {kModeWidePage, kLeftColumn, 1, "Local "},
      {kModeWidePage, kLeftColumn, 2, "Option"},
      {kModeWidePage, kLeftColumn, 3, "Repeat"},
      {kModeWidePage, kLeftColumn, 4, "100.00 ms"},
      {kModeWidePage, kLeftColumn, 5, "0.00   ms"},
      {kModeWidePage, kLeftColumn, 6, "Int & Ext"},
      {kModeWidePage, kRightColumn, 1, "Disabled"},
      {kModeWidePage, kRightColumn, 2, "Enabled "},
      {kSuperModePage, kLeftColumn, 0, ""},
      {kSuperModePage, kLeftColumn, 1, "MODE   1"},
      {kSuperModePage, kLeftColumn, 2, "Ext Duplex"},
      {kSuperModePage, kLeftColumn, 4, "   NVX   "},
      {kSuperModePage, kRightColumn, 1, "OP Sel"},
      {kSuperModePage, kRightColumn, 3, "Pull XTAL"},
      {kSecureOptionPage, kLeftColumn, 1, "Transparent"},
      {kSecureOptionPage, kLeftColumn, 2, "Half Dplx"},
  };
  for (const Case& c : cases) {
    LoadPageValues(im, ed, c.page, 1);
    FormatRowValue(ed, c.row, c.page, c.column);
    EXPECT_EQ(ed.row_text[static_cast<size_t>(c.column)][static_cast<size_t>(c.row)], c.text)
        << "page " << static_cast<int>(c.page) << " column " << c.column << " row " << c.row;
  }
}

TEST_F(PagesTest, AValueOutsideItsListShowsAsBlanks) {
  // Record 1 of an image whose count is 0 never went through the limit check.
  SetModeCount(0);
  // 200 is past the end of the choice list, which gives ten blanks, the width of its texts; 9
  // below is no PTT order, which gives six.
  ImageByte(im, 1, 8) = 200;
  ImageByte(im, 1, 22) = 9;
  LoadPageValues(im, ed, kSuperModePage, 1);
  FormatRowValue(ed, 2, kSuperModePage, kLeftColumn);
  EXPECT_EQ(ed.row_text[0][2], std::string(10, ' '));
  LoadPageValues(im, ed, kModeWidePage, 1);
  FormatRowValue(ed, 1, kModeWidePage, kLeftColumn);
  EXPECT_EQ(ed.row_text[0][1], std::string(6, ' '));
}

TEST(Labels, PaddedWithDotsUpToTheValue) {
  // This label has 24 characters and gets 3 dots to reach 27; the right-hand one below has 22 and
  // gets 3 to reach 25.
  EXPECT_EQ(PaddedLabel("Repeater Frequency Range", kLeftColumn, 1), "Repeater Frequency Range...");
  EXPECT_EQ(PaddedLabel("  RX Clear Alert Tones", kRightColumn, 1), "  RX Clear Alert Tones...");
  EXPECT_EQ(PaddedLabel("Cloakwire", kLeftColumn, 3), "Cloakwire..................");
  EXPECT_EQ(PaddedLabel("Global Parameters", kLeftColumn, 0), "Global Parameters");
  EXPECT_EQ(PaddedLabel(std::string(30, 'x'), kLeftColumn, 2), std::string(30, 'x'));
}

// Each field's value stands where the page geometry puts its row, and the
// pages' titles and the SuperMode page's number are the editor's.
TEST(PageLayout, FieldsSitOnTheirRows) {
  for (int page = 1; page <= 4; ++page) {
    const PageDef& pd = *PageOf(static_cast<EditorPage>(page));
    EXPECT_EQ(static_cast<int>(PageScreen(pd.number)), page + 4);
    EXPECT_EQ(ShowsModeNumber(pd.number), pd.number == kSuperModePage);
    for (int k = 0; k < FieldCount(pd); ++k) {
      const FieldDef& fd = pd.fields[static_cast<size_t>(k)];
      const bool left = k < pd.left_last;
      // Rows start again at 1 on the right: with left_last 6, field 5 is left row 6 and field 7 is
      // right row 2.
      const int row = left ? k + 1 : k - pd.left_last + 1;
      const FieldPlace at = FieldPlaceOf(pd, k);
      EXPECT_EQ(at.column, left ? kLeftValueColumn : kRightValueColumn) << page << "/" << k;
      EXPECT_EQ(at.line, kFirstRowLine + row) << page << "/" << k;
      EXPECT_EQ(FieldLines(fd), fd.kind == FieldKind::kPttOrder ? 3 : 1) << page << "/" << k;
    }
  }
}

TEST(PageValues, ForgettingResetRecordsGoesBackToModeOne) {
  EditorState ed;
  ed.mode = 7;
  ed.values[3] = 5;
  ForgetResetRecords(ed);
  EXPECT_EQ(ed.mode, 1);
  EXPECT_EQ(ed.values[3], 0);
}

}  // namespace
