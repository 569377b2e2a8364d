/*
 * Checks how keys change a field's value, mostly by sending them through the page's key handling
 * and comparing the editor's state with the text, colours and cursor on the scripted screen. Tests
 * that need other image bytes set them before opening the page, because opening brings them into
 * the state. Edits stay in the state, so opening a page again starts from the image's values.
 * Refusals are recognised by the alert line and by one more tone.
 */
#include "prog/field_editing.h"

#include <gtest/gtest.h>

#include "prog/editor_test_fixture.h"
#include "prog/page_values.h"

namespace {

struct FieldEditingTest : EditorFixture {
  // Opens the Global page with the mode count current, as Tab leaves it.
  void OnModeCount() {
    Open(kGlobalPage);
    Keys({kTab});
  }
  // Opens the SuperMode page of mode 1 with its name current.
  void OnName() { Open(kSuperModePage); }
  // Padded to the 36 characters that AlertLine reads, so that the comparison covers the whole
  // line.
  const std::string kModesOutOfRange = "Maximum # of Modes Out of Range     ";
};

TEST_F(FieldEditingTest, ChoicesWrapBothWays) {
  ImageByte(im, 0, kFrequencyRangeByte) = 1;
  Open(kGlobalPage);
  EXPECT_EQ(Shown(31, 11, 3), "UHF");
  // 1 is the highest value here, so Up makes 2 and wraps to 0; Down from 0 then wraps back to 1.
  Keys({kUp});
  EXPECT_EQ(Shown(31, 11, 3), "VHF");
  EXPECT_EQ(ed.values[0], 0);
  EXPECT_TRUE(AttrRun(31, 11, 3, kHighlight));
  Keys({kDown});
  EXPECT_EQ(Shown(31, 11, 3), "UHF");

  Open(kSuperModePage);
  Keys({kTab, kTab, kTab});  // Encrypt Type
  const char* expected[] = {"   QZ    ", "   NVX   ", "Cipher FB"};
  for (const char* text : expected) {
    Keys({kUp});
    EXPECT_EQ(Shown(31, 14, 9), text);
  }
  // Stepping a choice is never refused, wrapping included, so no tone sounds.
  EXPECT_EQ(p.tones_started, 0);
}

TEST_F(FieldEditingTest, PttOrderRewritesAllThreeLines) {
  // Byte 22 of mode 1 holds the order the page shows. 5 is the highest, so a single Up wraps to 0
  // and all three lines must follow.
  ImageByte(im, 1, 22) = 5;
  Open(kModeWidePage);
  EXPECT_EQ(Shown(31, 11, 6), "Option");
  Keys({kUp});
  EXPECT_EQ(ed.values[0], 0);
  EXPECT_EQ(Shown(31, 11, 6), "Repeat");
  EXPECT_EQ(Shown(31, 12, 6), "Local ");
  EXPECT_EQ(Shown(31, 13, 6), "Option");
  EXPECT_TRUE(AttrRun(31, 11, 6, kHighlight));
  EXPECT_TRUE(AttrRun(31, 12, 6, kGrey));
  EXPECT_TRUE(AttrRun(31, 13, 6, kGrey));
}

TEST_F(FieldEditingTest, TimeFieldsStepByATenthOfASecond) {
  Open(kModeWidePage);
  Keys({kTab, kDown});  // Drop Out Delay, down from 0
  // Down from 0 wraps to the longest time, 25500 ms. The first Up below wraps to 0 and the second
  // gives 100 ms.
  EXPECT_EQ(ed.time_ms[0], 25500);
  EXPECT_EQ(Shown(31, 14, 9), "25.50   s");
  EXPECT_TRUE(AttrRun(31, 14, 9, kHighlight));
  Keys({kUp, kUp});
  EXPECT_EQ(Shown(31, 14, 9), "100.00 ms");
  EXPECT_EQ(ed.values[3], 0);
}

TEST_F(FieldEditingTest, UpAndDownOnTextFieldsAreRefused) {
  struct Case { bool name; Key key; const char* message; } cases[] = {
      {false, kUp, "  Type numeric value     !          "},
      {false, kDown, "  Type numeric value     !          "},
      {true, kUp, "   Alphanumeric Key input only !    "},
      {true, kDown, "   Alphanumeric Key input only !    "},
  };
  for (const Case& c : cases) {
    c.name ? OnName() : OnModeCount();
    // Taken after the page is opened, so that the comparison shows the effect of the refused key
    // alone.
    EditorState before = ed;
    int tones = p.tones_started;
    Keys({c.key});
    EXPECT_EQ(ed, before);
    EXPECT_EQ(AlertLine(), c.message);
    EXPECT_EQ(p.tones_started, tones + 1);
  }
}

// Each step: the key, then the text, the count and the text cursor after it.
struct CountStep {
  Key key;
  const char* text;
  int count;
  // 3 stands for the place past the last digit, where one more digit resets the field.
  int pos;
  bool reset;  // "Maximum # of Modes Out of Range" shown
};

// Each case starts from "001" and types over it. In "backspace", 1 gives "101" with the cursor
// after it, and Backspace removes that 1 again, leaving "01", which still counts as 1. In "left
// right", the third Right stays on 2, 5 moves the cursor to 3, and of the four Lefts the last
// stays on 0.
TEST_F(FieldEditingTest, TypingTheModeCount) {
  struct Case { const char* name; std::vector<CountStep> steps; } cases[] = {
      {"1 2 9", {{Ch('1'), "101", 101, 1, false}, {Ch('2'), "121", 121, 2, false},
                 {Ch('9'), "001", 1, 0, true}}},
      {"0 0 0", {{Ch('0'), "001", 1, 1, false}, {Ch('0'), "001", 1, 2, false},
                 {Ch('0'), "001", 1, 0, true}}},
      {"2 first", {{Ch('2'), "001", 1, 0, true}}},
      {"0 6 4", {{Ch('0'), "001", 1, 1, false}, {Ch('6'), "061", 61, 2, false},
                 {Ch('4'), "064", 64, 3, false}}},
      {"fourth digit", {{Ch('0'), "001", 1, 1, false}, {Ch('1'), "011", 11, 2, false},
                        {Ch('2'), "012", 12, 3, false}, {Ch('5'), "001", 1, 0, true}}},
      {"left right", {{kRight, "001", 1, 1, false}, {kRight, "001", 1, 2, false},
                      {kRight, "001", 1, 2, false}, {Ch('5'), "005", 5, 3, false},
                      {kLeft, "005", 5, 2, false}, {kLeft, "005", 5, 1, false},
                      {kLeft, "005", 5, 0, false}, {kLeft, "005", 5, 0, false}}},
      {"backspace", {{Ch('1'), "101", 101, 1, false}, {kBackspace, "01", 1, 0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPlatform fresh;  // a clean alert line for every case
    Shell s2{&fresh.p, &kProgrammerTables, {}};
    Editor e2{s2, im, ed};
    // e2 works on the fixture's own state and image, so both are put back to their defaults or one
    // case would run into the next.
    ed = EditorState{};
    InitCodeplugBlocks(im, 0, kLastBlock, 0, kBlockSize - 1);
    ed.page = kGlobalPage;
    DrawEditorFrame(e2, kGlobalPage);
    // 3 and 0 go where Open passes the page's last left and right fields.
    DrawParameterPage(e2, 3, 0);
    EditKey(e2, kKeyTab, false);
    for (const CountStep& st : c.steps) {
      EditKey(e2, st.key.code, st.key.extended);
      EXPECT_EQ(ed.mode_count_text, st.text);
      EXPECT_EQ(ed.mode_count, st.count);
      EXPECT_EQ(ed.text_pos, st.pos);
      // Compared with the flag, so the message must be absent wherever no reset is expected. No
      // case goes on after a reset.
      EXPECT_EQ(Text(fresh.p, 44, 5, 36) == kModesOutOfRange, st.reset);
    }
    // The text on the screen is the text in the state, highlighted.
    std::string shown = ed.mode_count_text;
    // Only as many cells as the text has are read, since Backspace can leave two digits. A case
    // with Ins would not fit here, because its new 0 shows as a blank.
    EXPECT_EQ(Text(fresh.p, 31, 12, static_cast<int>(shown.size())), shown);
    EXPECT_EQ(AttrAt(fresh.p, 31, 12), kHighlight);
  }
}

TEST_F(FieldEditingTest, DigitsMoveTheScreenCursorAlong) {
  OnModeCount();
  EXPECT_TRUE(CursorVisible(p.screen));
  Keys({Ch('0')});
  EXPECT_TRUE(CursorVisible(p.screen));
  // The value starts in column 31, so after one digit the cursor stands in 32 and after two in 33.
  EXPECT_EQ(p.screen.cursor_col, 32);
  Keys({Ch('6')});
  EXPECT_TRUE(CursorVisible(p.screen));
  EXPECT_EQ(p.screen.cursor_col, 33);
  Keys({Ch('4')});
  EXPECT_FALSE(CursorVisible(p.screen));  // nothing follows the last digit
  EXPECT_EQ(Shown(31, 12, 3), "064");
  EXPECT_TRUE(AttrRun(31, 12, 3, kHighlight));
  // The cells keep the highlight while the screen's current colour is back to grey for whatever is
  // written next.
  EXPECT_EQ(p.screen.text_attr, kGrey);
}

TEST_F(FieldEditingTest, DelAndInsOnTheModeCount) {
  SetModeCount(12);
  OnModeCount();
  EXPECT_EQ(ed.mode_count_text, "012");
  // Removes the leading 0: the rest moves left, column 33 goes blank and the number stays 12.
  Keys({kDel});
  EXPECT_EQ(ed.mode_count_text, "12");
  EXPECT_EQ(ed.mode_count, 12);
  EXPECT_EQ(Shown(31, 12, 3), "12 ");
  EXPECT_TRUE(CursorVisible(p.screen));
  EXPECT_EQ(p.screen.cursor_col, 31);

  OnModeCount();
  // The page was opened again, so the text is "012" once more. Ins drops the 2 and puts a 0 in
  // front, which makes "001" but shows as a blank.
  Keys({kIns});
  EXPECT_EQ(ed.mode_count_text, "001");
  EXPECT_EQ(ed.mode_count, 1);
  EXPECT_EQ(Shown(31, 12, 3), " 01");
  EXPECT_TRUE(AttrRun(31, 12, 3, kHighlight));

  // Past the last digit Del and Ins are refused and change nothing.
  OnModeCount();
  Keys({Ch('0'), Ch('1'), Ch('2')});
  for (Key k : {kDel, kIns}) {
    EditorState before = ed;
    int tones = p.tones_started;
    Keys({k});
    EXPECT_EQ(ed, before);
    EXPECT_EQ(AlertLine(), "     Invalid Key Pressed !          ");
    EXPECT_EQ(p.tones_started, tones + 1);
  }
}

TEST_F(FieldEditingTest, EmptiedCountIsReset) {
  SetModeCount(100);
  OnModeCount();
  // Two digits are left, but their value is 0, which is below the lowest count and so resets the
  // field.
  Keys({kDel});  // "00"
  EXPECT_EQ(ed.mode_count_text, "001");
  EXPECT_EQ(AlertLine(), kModesOutOfRange);
  EXPECT_EQ(Shown(31, 12, 3), "001");
  EXPECT_EQ(ed.text_pos, 0);
}

TEST_F(FieldEditingTest, ArrivalPadsTheModeCount) {
  SetModeCount(12);
  OnModeCount();
  Keys({kDel});  // "12"
  // Tab leaves the count and Shift+Tab comes back to it; that arrival puts the missing zero in
  // front.
  Keys({kTab, kShiftTab});
  EXPECT_EQ(ed.field, 1);
  EXPECT_EQ(ed.mode_count_text, "012");
  EXPECT_EQ(ed.text_pos, 0);
}

TEST_F(FieldEditingTest, TypingTheName) {
  OnName();
  TypeText("relay2");
  // Typing overwrites the default "MODE   1", so its last two characters, a blank and the 1, are
  // still there after six letters.
  EXPECT_EQ(ed.mode_name, "RELAY2 1");
  EXPECT_EQ(Shown(31, 11, 8), "RELAY2 1");
  EXPECT_TRUE(AttrRun(31, 11, 8, kHighlight));
  EXPECT_EQ(ed.text_pos, 6);
  TypeText("#_");
  EXPECT_EQ(ed.mode_name, "RELAY2#_");
  EXPECT_FALSE(CursorVisible(p.screen));
  EXPECT_EQ(p.tones_started, 0);
}

TEST_F(FieldEditingTest, ANinthCharacterBlanksTheName) {
  OnName();
  TypeText("ABCDEFGH");
  EXPECT_EQ(ed.text_pos, 8);
  TypeText("I");
  EXPECT_EQ(AlertLine(), "Maximum # of characters (8) exceeded");
  EXPECT_EQ(ed.mode_name, "        ");
  EXPECT_EQ(Shown(31, 11, 8), "        ");
  EXPECT_TRUE(AttrRun(31, 11, 8, kHighlight));
  EXPECT_EQ(ed.text_pos, 7);
  EXPECT_TRUE(CursorVisible(p.screen));
  EXPECT_EQ(p.screen.cursor_col, 38);
}

TEST_F(FieldEditingTest, BackspaceAtTheStartOfTheName) {
  OnName();
  EditorState before = ed;
  Keys({kBackspace});
  EXPECT_EQ(ed, before);
  // The name field gives the mode count's message here, because both text fields share one
  // Backspace routine.
  EXPECT_EQ(AlertLine(), kModesOutOfRange);
  EXPECT_EQ(p.tones_started, 1);
  EXPECT_EQ(Shown(31, 11, 8), "MODE   1");

  TypeText("AB");
  Keys({kBackspace});
  // "AB" over "MODE   1" gives "ABDE   1". Backspace then takes out the B and the rest moves left,
  // so seven characters remain.
  EXPECT_EQ(ed.mode_name, "ADE   1");
  EXPECT_EQ(ed.text_pos, 1);
  EXPECT_EQ(Shown(31, 11, 8), "ADE   1 ");
  EXPECT_EQ(p.screen.cursor_col, 32);
}

TEST_F(FieldEditingTest, DelInsLeftRightInTheName) {
  OnName();
  Keys({kRight, kDel});
  // The cursor is on the O, so Del removes that letter. Ins then opens a blank in the same place,
  // and the cursor does not move.
  EXPECT_EQ(ed.mode_name, "MDE   1");
  EXPECT_EQ(Shown(31, 11, 8), "MDE   1 ");
  Keys({kIns});
  EXPECT_EQ(ed.mode_name, "M DE   1");
  EXPECT_EQ(Shown(31, 11, 8), "M DE   1");
  EXPECT_EQ(p.screen.cursor_col, 32);
  Keys({kLeft, kLeft});
  EXPECT_EQ(ed.text_pos, 0);
  for (int i = 0; i < 9; ++i) Keys({kRight});
  // Right stops on the eighth character; only typing takes the cursor past it, as the steps below
  // do from position 6.
  EXPECT_EQ(ed.text_pos, 7);
  EXPECT_EQ(p.tones_started, 0);

  // With the text cursor past the last character: refused, unchanged.
  Keys({kLeft});
  TypeText("XY");
  EXPECT_EQ(ed.text_pos, 8);
  for (Key k : {kDel, kIns}) {
    EditorState before = ed;
    int tones = p.tones_started;
    Keys({k});
    EXPECT_EQ(ed, before);
    EXPECT_EQ(AlertLine(), "Maximum # of characters (8) exceeded");
    EXPECT_EQ(p.tones_started, tones + 1);
  }
}

TEST_F(FieldEditingTest, LowerCaseIsStoredAsUpperCase) {
  SetModeCount(1);
  OnName();
  TypeText("q");
  // Puts the state into the image directly, without leaving the page. The letter was already
  // converted when it was typed.
  StorePageValues(im, ed, kSuperModePage);
  EXPECT_EQ(ImageByte(im, 1, 0), 'Q');
}

TEST_F(FieldEditingTest, OnlyTheNameSetOfCharacters) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
  for (int c = 0; c < 256; ++c) {
    bool want = c == ' ' || c == '#' || (c >= 0x28 && c <= 0x5F) || (c >= 'a' && c <= 'z');
    EXPECT_EQ(IsNameCharacter(static_cast<uint8_t>(c)), want) << c;
  }
}

TEST_F(FieldEditingTest, KeysOnAPlainFieldAreRefused) {
  Open(kSecureOptionPage);
  for (Key k : {Ch('a'), Ch('5'), kBackspace, kLeft, kRight, kDel, kIns}) {
    EditorState before = ed;
    int tones = p.tones_started;
    // Called directly, so that the refusal comes from TextFieldKey itself. The extended flag goes
    // along because the arrows, Del and Ins are scan codes.
    TextFieldKey(e, k.code, kSecureOptionPage, 0, k.extended);
    EXPECT_EQ(ed, before);
    EXPECT_EQ(AlertLine(), "     Invalid Key Pressed !          ");
    EXPECT_EQ(p.tones_started, tones + 1);
  }
  int tones = p.tones_started;
  TextFieldKey(e, kKeyTab, kSecureOptionPage, 0, false);  // an arrival: nothing
  TextFieldKey(e, kScanShiftTab, kSecureOptionPage, 1, true);
  EXPECT_EQ(p.tones_started, tones);
}

}  // namespace
