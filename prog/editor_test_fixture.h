// Test fixture of the parameter editor: a default image, a fresh editor state
// and a scripted platform, with helpers that open a page as the menu does and
// feed keys to the page one at a time, as its loop would.
#ifndef PROG_EDITOR_TEST_FIXTURE_H_
#define PROG_EDITOR_TEST_FIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "codeplug/codeplug_image.h"
#include "codeplug/parameter_pages.h"
#include "prog/edit_loop.h"
#include "prog/editor_context.h"
#include "prog/editor_display.h"
#include "prog/programmer_tables.h"
#include "shell/keys.h"
#include "shell/messages.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/test_platform.h"

inline constexpr uint8_t kGrey = Attr(kLightGray, kBlack);
inline constexpr uint8_t kHighlight = Attr(kBlack, kLightGray);

// A directory of its own that stands for the current directory, so that no
// help file is found unless a test writes one.
struct ScratchDirectory : TempFolder {
  ScratchDirectory() : TempFolder("rpt-editor") {}
  // A help file whose line n reads "L<n>".
  void PutNumberedHelp(int lines) const {
    std::ofstream out(path + "/ZN4HELP.DTA", std::ios::binary);
    for (int i = 0; i < lines; ++i) out << "L" << i << "\r\n";
  }
};

struct EditorFixture : ::testing::Test {
  EditorFixture() {
    tp.p.files.current_directory = dir.path;
    InitCodeplugBlocks(im, 0, kLastBlock, 0, kBlockSize - 1);
    SetCursor(sh, 0);  // as the program starts
  }

  // Draws the page as the Change/Create/View menu opens it, with field 0
  // current, without running its loop.
  void Open(EditorPage page) {
    ed.page = page;
    ed.field = 0;
    ed.field_row = 1;
    ed.text_pos = 0;
    if (page == kSuperModePage) ed.mode = 1;
    const PageDef& pd = *PageOf(page);
    DrawEditorFrame(e, page);
    DrawParameterPage(e, pd.left_last, pd.right_last);
  }
  // Each key as the page's loop takes it; true when one of them left the page.
  bool Keys(std::initializer_list<Key> keys) {
    bool left = false;
    for (Key k : keys) left = EditKey(e, k.code, k.extended) || left;
    return left;
  }
  void TypeText(std::string_view text) {
    for (char c : text) EditKey(e, static_cast<uint8_t>(c), false);
  }
  void SetModeCount(int n) { ImageByte(im, 0, kModeCountByte) = static_cast<uint8_t>(n); }
  std::string ModeName(int block) const {
    std::string s;
    for (int j = 0; j < kModeNameLength; ++j) s.push_back(static_cast<char>(ImageByte(im, block, j)));
    return s;
  }
  std::string Shown(int col, int line, int len) const { return Text(p, col, line, len); }
  std::string AlertLine() const { return Text(p, kAlertColumn, kAlertRow, 36); }
  // Every cell of col..col+len-1 on the line has attribute attr.
  ::testing::AssertionResult AttrRun(int col, int line, int len, uint8_t attr) const {
    for (int c = col; c < col + len; ++c) {
      if (AttrAt(p, c, line) != attr) {
        return ::testing::AssertionFailure() << "column " << c << " line " << line << " has attribute "
                                             << int{AttrAt(p, c, line)} << ", wanted " << int{attr};
      }
    }
    return ::testing::AssertionSuccess();
  }

  ScratchDirectory dir;
  TestPlatform tp;
  Platform& p = tp.p;
  Shell sh{&tp.p, &kProgrammerTables, {}};
  CodeplugImage im;
  EditorState ed;
  Editor e{sh, im, ed};
};

#endif  // PROG_EDITOR_TEST_FIXTURE_H_
