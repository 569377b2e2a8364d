/*
 * Drives the key loop of the parameter pages one key at a time and checks what each key leaves
 * behind. The first test asks ActionOfKey directly; the others press keys on an opened page and
 * then compare the editor state, the codeplug image, the screen cells and the tone counters. A key
 * passes through two stages, the table that gives its action for the page and then the current
 * field or the action itself, and either stage can refuse it. Values typed stay in the editor
 * state until help, a change of page or the caller stores them, so several tests look at the image
 * before and after such a key.
 */
#include "prog/edit_loop.h"

#include <gtest/gtest.h>

#include <vector>

#include "prog/editor_test_fixture.h"

namespace {

using LoopTest = EditorFixture;
using A = EditAction;

// Padded to 36 characters, the full width of the input-error line, because the tests compare the
// whole line and so also catch remains of a longer message.
const std::string kInvalidKey = "     Invalid Key Pressed !          ";

// The characters sit on the edges of the accepted range: '(' is taken and the apostrophe just
// below it is not, '_' is taken and the backquote just above it is not, 'z' is taken and '{' is
// not. kText only means that the key is handed to the text-entry field; Left on a choice field
// gets kText here and is still refused in RefusedKeysChangeNothing.
TEST(KeyTable, ActionsByPage) {
  struct Case { Key key; int page; EditAction action; } cases[] = {
      {kUp, 1, A::kUp}, {kDown, 4, A::kDown}, {kTab, 2, A::kNextField},
      {kEnter, 3, A::kNextField}, {kShiftTab, 1, A::kPreviousField},
      {kLeft, 2, A::kText}, {kIns, 4, A::kText}, {kBackspace, 1, A::kText},
      {Ch('('), 3, A::kText}, {Ch('_'), 3, A::kText}, {Ch('z'), 3, A::kText},
      {Ch(' '), 3, A::kText}, {Ch('#'), 3, A::kText},
      {Ch('!'), 3, A::kInvalid}, {Ch('\''), 3, A::kInvalid}, {Ch('{'), 3, A::kInvalid},
      {Ch('`'), 3, A::kInvalid}, {kEsc, 1, A::kInvalid},
      {F(1), 3, A::kHelpAndModes}, {F(1), 4, A::kHelp},
      {F(2), 1, A::kSecureOption}, {F(2), 2, A::kInvalid}, {F(2), 3, A::kDeleteMode},
      {F(3), 1, A::kInvalid}, {F(3), 3, A::kPreviousMode}, {F(4), 3, A::kNextMode},
      {F(4), 4, A::kInvalid}, {F(10), 1, A::kLeavePage}, {F(10), 3, A::kPadNameAndLeave},
      {F(10), 4, A::kBackToGlobal}, {F(5), 3, A::kInvalid}, {F(9), 1, A::kInvalid},
      {Ext(kScanPgUp), 1, A::kInvalid}, {Ext(kScanHome), 2, A::kInvalid},
      {Ext(kScanEnd), 3, A::kInvalid}, {Ext('a'), 3, A::kInvalid},
  };
  for (const Case& c : cases) {
    // The key code is a uint8_t, which a stream would print as a character, hence int{} in the
    // failure text.
    EXPECT_EQ(ActionOfKey(c.key.code, c.key.extended, static_cast<EditorPage>(c.page)), c.action)
        << int{c.key.code} << (c.key.extended ? " ext" : "") << " page " << c.page;
  }
}

// Tab, Enter and Shift+Tab walk every field of a page and wrap at both ends;
// the ModeWide page's second and third PTT rows are never current.
TEST_F(LoopTest, NavigationWrapsOnEveryPage) {
  // Each list holds the field reached after each press, starting from field 0, and ends with the
  // wrap back to 0. ModeWide goes from 0 straight to 3 because fields 1 and 2 are the lower PTT
  // rows.
  struct Case { EditorPage page; std::vector<int> forward; } cases[] = {
      {kGlobalPage, {1, 2, 0}},
      {kModeWidePage, {3, 4, 5, 6, 7, 0}},
      {kSuperModePage, {1, 2, 3, 4, 5, 6, 7, 8, 0}},
      {kSecureOptionPage, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.page));
    Open(c.page);
    for (size_t i = 0; i < c.forward.size(); ++i) {
      // Tab and Enter take turns, so both are shown to make the same step.
      Keys({i % 2 == 0 ? kTab : kEnter});
      EXPECT_EQ(ed.field, c.forward[i]);
      // The field number and the row are stepped in different places, so their fixed distance of
      // one is checked after every move.
      EXPECT_EQ(ed.field_row, c.forward[i] + 1);
    }
    // Walks the same list backwards. On ModeWide the first pass stands on field 0 and expects 7,
    // and the last stands on 3 and expects 0. The test i-- > 0 compares before it decrements, so
    // the unsigned index stays valid inside the body.
    for (size_t i = c.forward.size(); i-- > 0;) {
      int expected = i == 0 ? 0 : c.forward[i - 1];
      EXPECT_EQ(ed.field, c.forward[i]);
      Keys({kShiftTab});
      EXPECT_EQ(ed.field, expected);
      EXPECT_EQ(ed.field_row, expected + 1);
    }
    // Accepted moves are silent; a tone would mean that one of the keys was refused.
    EXPECT_EQ(p.tones_started, 0);
  }
}

TEST_F(LoopTest, ShiftTabFromTheFirstFieldGoesToTheLast) {
  Open(kModeWidePage);
  Keys({kShiftTab});
  EXPECT_EQ(ed.field, 7);
  EXPECT_TRUE(AttrRun(68, 12, 8, kHighlight));
  EXPECT_TRUE(AttrRun(31, 11, 6, kGrey));
  Keys({kTab});
  EXPECT_EQ(ed.field, 0);
  EXPECT_TRUE(AttrRun(68, 12, 8, kGrey));
  EXPECT_TRUE(AttrRun(31, 11, 6, kHighlight));
}

TEST_F(LoopTest, TabFromBatteryTonesHighlightsRxClearAlertTones) {
  Open(kModeWidePage);
  // Three Tabs give fields 3, 4 and 5, the last row of the left column, so that the next Tab has
  // to cross to the right column.
  Keys({kTab, kTab, kTab});
  EXPECT_EQ(ed.field, 5);
  EXPECT_TRUE(AttrRun(31, 16, 9, kHighlight));
  Keys({kTab});
  EXPECT_EQ(ed.field, 6);
  EXPECT_TRUE(AttrRun(68, 11, 8, kHighlight));
  EXPECT_TRUE(AttrRun(31, 16, 9, kGrey));
  // Moving into the right column rewrites its labels too, so the label must still read the same.
  EXPECT_EQ(Shown(43, 11, 25), "  RX Clear Alert Tones...");
}

TEST_F(LoopTest, WrappingOntoTheNameDoesNotPadIt) {
  Open(kSuperModePage);
  Keys({kDel, kDel});  // "DE   1"
  // The page has nine fields, so nine Tabs come round to the name. The first of them already
  // leaves the shortened name, which shows that neither leaving it by Tab nor the wrap pads it.
  for (int i = 0; i < 9; ++i) Keys({kTab});
  EXPECT_EQ(ed.field, 0);
  EXPECT_EQ(ed.mode_name, "DE   1");
  Keys({kTab, kShiftTab});  // an arrival from field 1 does
  EXPECT_EQ(ed.mode_name, "DE   1  ");
}

// Every refused key: the state and the image stay as they were, the message
// stands on the input-error line and the beep sounds once.
TEST_F(LoopTest, RefusedKeysChangeNothing) {
  // The keys in before bring the page to the position where key is refused. The cases cover keys
  // the table rejects, keys the current field rejects, and actions whose own condition fails, such
  // as deleting the only mode.
  struct Case {
    const char* what;
    EditorPage page;
    std::vector<Key> before;
    Key key;
    std::string message;
  } cases[] = {
      {"F3 on Global", kGlobalPage, {}, F(3), kInvalidKey},
      {"F4 on Global", kGlobalPage, {kTab}, F(4), kInvalidKey},
      {"PgUp", kGlobalPage, {}, Ext(kScanPgUp), kInvalidKey},
      {"Home", kModeWidePage, {}, Ext(kScanHome), kInvalidKey},
      {"Esc", kSuperModePage, {}, kEsc, kInvalidKey},
      {"F5", kSuperModePage, {}, F(5), kInvalidKey},
      {"F6", kGlobalPage, {}, F(6), kInvalidKey},
      {"F7", kModeWidePage, {}, F(7), kInvalidKey},
      {"F8", kSecureOptionPage, {}, F(8), kInvalidKey},
      {"F9", kSuperModePage, {kTab}, F(9), kInvalidKey},
      {"F2 on ModeWide", kModeWidePage, {}, F(2), kInvalidKey},
      {"F3 on Secure", kSecureOptionPage, {}, F(3), kInvalidKey},
      {"letter on a choice", kModeWidePage, {kTab}, Ch('a'), kInvalidKey},
      {"Backspace on a choice", kGlobalPage, {}, kBackspace, kInvalidKey},
      {"Left on a choice", kSuperModePage, {kTab}, kLeft, kInvalidKey},
      {"Del on a choice", kSecureOptionPage, {}, kDel, kInvalidKey},
      {"! in the name", kSuperModePage, {}, Ch('!'), kInvalidKey},
      {"letter in the count", kGlobalPage, {kTab}, Ch('x'), kInvalidKey},
      {"blank in the count", kGlobalPage, {kTab}, Ch(' '), kInvalidKey},
      {"Del after the count", kGlobalPage, {kTab, Ch('0'), Ch('0'), Ch('7')}, kDel, kInvalidKey},
      {"Up on the count", kGlobalPage, {kTab}, kUp, "  Type numeric value     !          "},
      {"Down on the name", kSuperModePage, {}, kDown, "   Alphanumeric Key input only !    "},
      {"Backspace at the count's start", kGlobalPage, {kTab}, kBackspace,
       "Maximum # of Modes Out of Range     "},
      {"Backspace at the name's start", kSuperModePage, {}, kBackspace,
       "Maximum # of Modes Out of Range     "},
      {"Ins after the name", kSuperModePage, {Ch('A'), Ch('B'), Ch('C'), Ch('D'), Ch('E'), Ch('F'),
                                             Ch('G'), Ch('H')}, kIns,
       "Maximum # of characters (8) exceeded"},
      {"F2 with Cloakwire Disabled", kGlobalPage, {}, F(2), "Option Not Available For This Model "},
      {"F2 with one mode", kSuperModePage, {}, F(2), "Maximum # of Modes Out of Range     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets the image back to defaults before the page is opened, so that no case depends on the
    // one before it.
    InitCodeplugBlocks(im, 0, kLastBlock, 0, kBlockSize - 1);
    Open(c.page);
    for (Key k : c.before) Keys({k});
    // Taken after the preparing keys, so that only the effect of the refused key is compared.
    EditorState state = ed;
    CodeplugImage image = im;
    int tones = p.tones_started;
    EXPECT_FALSE(Keys({c.key}));
    // EditorState compares member by member, so this covers the position, the text cursor and the
    // row texts as well as the values.
    EXPECT_EQ(ed, state);
    EXPECT_EQ(im.bytes, image.bytes);
    EXPECT_EQ(AlertLine(), c.message);
    EXPECT_TRUE(AttrRun(44, 5, 36, kGrey));
    // Counted against the value before the key, since the preparing keys share the counter. A
    // frequency of 0 afterwards shows that the tone was also switched off.
    EXPECT_EQ(p.tones_started, tones + 1);
    EXPECT_EQ(p.tone_hz, 0);
  }
}

TEST_F(LoopTest, OnlyMovesAndValueChangesBlankTheMessage) {
  Open(kGlobalPage);
  // F3 has no action on the Global page and puts up the message; the three keys after it are valid
  // in the mode count and must not clear it.
  Keys({kTab, F(3), kRight, Ch('0'), kLeft});  // accepted keys leave it standing
  EXPECT_EQ(AlertLine(), kInvalidKey);
  // The page is opened anew for each key so that it acts on field 0, a choice field, where Up and
  // Down change the value instead of being refused.
  for (Key k : {kUp, kDown, kTab, kEnter, kShiftTab}) {
    Open(kGlobalPage);
    Keys({F(3)});
    EXPECT_EQ(AlertLine(), kInvalidKey);
    Keys({k});
    EXPECT_EQ(AlertLine(), std::string(36, ' ')) << int{k.code};
  }
}

TEST_F(LoopTest, HelpShowsTheFieldsTopicOfThePagesGroup) {
  dir.PutNumberedHelp(600);
  // The group follows the page number and the topic is the current field, so the keys only choose
  // the topic. Three Tabs on ModeWide reach field 5, because the first one skips the PTT rows.
  struct Case { EditorPage page; std::vector<Key> keys; const char* first_line; } cases[] = {
      {kModeWidePage, {kTab, kTab, kTab}, "L120"},   // group 2, topic 5: Battery Tones
      {kSecureOptionPage, {}, "L253"},               // group 4, topic 0
      {kGlobalPage, {kTab}, "L8  "},                 // group 1, topic 1
      {kSuperModePage, {kShiftTab}, "L225"},         // group 3, topic 8
  };
  for (const Case& c : cases) {
    Open(c.page);
    for (Key k : c.keys) Keys({k});
    // False means that the script ran out of keys while the code was still waiting for one, which
    // leaves the help page on the screen to be read.
    EXPECT_FALSE(RunScript([&] { Keys({F(1)}); }));  // the help page waits for a key
    EXPECT_EQ(Shown(4, 10, 4), c.first_line) << static_cast<int>(c.page);
    EXPECT_EQ(Shown(3, 4, 13), "VNL Help Menu");
  }
}

TEST_F(LoopTest, WithoutAHelpFileThePageStays) {
  Open(kModeWidePage);
  // With no help file F1 does not wait for a key, so Keys returns normally and the page is there
  // again with its field kept.
  Keys({kTab, F(1)});
  EXPECT_EQ(Shown(44, 5, 30), "No help file found-ZN4HELP.DTA");
  EXPECT_EQ(Shown(3, 4, 25), "ModeWide Parameters Menu ");
  EXPECT_EQ(ed.field, 3);
}

TEST_F(LoopTest, SecureOptionPageFromGlobalAndBack) {
  Open(kGlobalPage);
  // Cloakwire has to be enabled first, as F2 is refused while it is disabled. The image still
  // holds 0 at this point, which makes the 4 after F2 proof that the key stored the page.
  Keys({kTab, kTab, kUp});  // Cloakwire Enabled, not yet stored
  EXPECT_EQ(ImageByte(im, 0, kCloakwireByte), 0);
  Keys({F(2)});
  EXPECT_EQ(ed.page, kSecureOptionPage);
  EXPECT_EQ(ImageByte(im, 0, kCloakwireByte), 4);  // the Global page was stored
  EXPECT_EQ(Shown(3, 4, 25), "Secure Option Menu       ");
  EXPECT_EQ(Shown(4, 11, 38), "Secure Option..............Transparent");
  EXPECT_EQ(Shown(4, 12, 36), "Secure Half/Full Dplx......Half Dplx");
  EXPECT_TRUE(AttrRun(31, 11, 11, kHighlight));
  EXPECT_EQ(ed.field, 0);

  Keys({kTab, kUp});  // Full Dplx
  // F10 stores this page but returns false, so the loop goes on with the Global page at its first
  // field and not at the field F2 was pressed on.
  EXPECT_FALSE(Keys({F(10)}));  // back to the Global page, not out of the loop
  EXPECT_EQ(ImageByte(im, 0, kSecureDuplexByte), 1);
  EXPECT_EQ(ed.page, kGlobalPage);
  EXPECT_EQ(ed.field, 0);
  EXPECT_EQ(ed.field_row, 1);
  EXPECT_EQ(Shown(3, 4, 25), "Global Parameters Menu   ");
  // The Global page is drawn from the image, so the choice made before F2 shows only because it
  // was stored.
  EXPECT_EQ(Shown(31, 13, 8), "Enabled ");
  EXPECT_TRUE(AttrRun(31, 11, 3, kHighlight));
  EXPECT_TRUE(Keys({F(10)}));
}

TEST_F(LoopTest, HelpStoresThePageAndKeepsTheField) {
  Open(kModeWidePage);
  Keys({kTab, kTab, kTab, kUp});  // Battery Tones: Int Only
  // Redrawing the page reloads its values from the image. The new tone setting survives only
  // because help stores the page first.
  Keys({F(1)});
  EXPECT_EQ(ImageByte(im, 1, 25), 1);
  EXPECT_EQ(ed.field, 5);
  EXPECT_EQ(Shown(3, 4, 25), "ModeWide Parameters Menu ");
  EXPECT_EQ(Shown(31, 16, 9), "Int Only ");
  EXPECT_TRUE(AttrRun(31, 16, 9, kHighlight));
  EXPECT_TRUE(AttrRun(31, 11, 6, kGrey));
}

TEST_F(LoopTest, HelpOnARightColumnFieldHighlightsIt) {
  Open(kSuperModePage);
  // Seven Tabs reach row 8, the second on the right. DrawParameterPage highlights nothing in that
  // column, so the highlight seen here depends on the cursor move that follows the redraw.
  for (int i = 0; i < 7; ++i) Keys({kTab});
  Keys({F(1)});
  EXPECT_EQ(ed.field, 7);
  EXPECT_TRUE(AttrRun(68, 12, 6, kHighlight));
  EXPECT_TRUE(AttrRun(31, 11, 8, kGrey));
}

TEST_F(LoopTest, LeavingTheSuperModePagePadsTheName) {
  Open(kSuperModePage);
  // Del takes the first letter and leaves seven characters; F10 adds the blank that brings the
  // name back to eight.
  Keys({kDel});
  EXPECT_EQ(ed.mode_name, "ODE   1");
  EXPECT_TRUE(Keys({F(10)}));
  EXPECT_EQ(ed.mode_name, "ODE   1 ");
  EXPECT_EQ(p.screen.text_attr, kGrey);
}

TEST_F(LoopTest, TheLoopReadsTwoByteKeys) {
  Open(kGlobalPage);
  // These keys go through the terminal instead of straight to EditKey, so the loop itself must
  // tell two-byte keys from characters.
  tp.terminal.Press({kUp, kTab, Ch('0'), Ch('0'), Ch('5'), F(10)});
  // True means that the loop ended by itself on F10 and was not left waiting for another key.
  EXPECT_TRUE(RunScript([&] { RunEditLoop(e); }));
  EXPECT_EQ(ed.values[0], 1);
  EXPECT_EQ(ed.mode_count_text, "005");
  EXPECT_EQ(Shown(31, 11, 3), "UHF");
}

}  // namespace
