/*
 * Runs the whole program from scripted keys and checks the menus, help pages, adjustment screens,
 * port choice and saved values. A test presses its keys first, then runs RunAligner until it ends
 * or wants a key that is not there, and reads the screen, the trace or the repeater as they were
 * left. Loops over several cases build a fresh AlignFixture for each, so that no keys, screen or
 * trace carry over.
 */
#include "align/aligner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "align/adjustment_screen.h"
#include "align/align_test_fixture.h"
#include "files/install_file.h"

namespace {

constexpr uint8_t kInverse = Attr(kBlack, kLightGray);
constexpr std::string_view kInvalidKey = "     Invalid Key Pressed !          ";
constexpr std::string_view kKeyNumbers =
    "   F1      F2      F3      F4      F5      F6      F7      F8      F9     F10   ";

struct AlignerTest : AlignFixture, ::testing::Test {
  // True when RunAligner returned, false when it was still waiting for a key at the end of the
  // script. Most tests want false, since the page under test is then still on the screen.
  bool Run() {
    return RunScript([&] { RunAligner(*al); });
  }
  // Must be called before Run, which reads the file from the current directory. ASSERT_TRUE leaves
  // only this helper, so after a failed encoding the test would go on without the file.
  void WriteInstallFile(uint16_t port_word) {
    InstallRecord rec{port_word, "C:", ""};
    InstallBytes bytes{};
    ASSERT_TRUE(EncodeInstallRecord(rec, bytes));
    std::ofstream(dir + "/INSTALL.DTA", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
};

// A menu page as the technician sees it, cell for cell where it counts.
struct PageCase {
  // The keys that lead from the main menu to the page; none for the main menu itself.
  std::vector<Key> keys;
  const char* title;
  std::array<const char*, 10> lines;
  const char* row23;
  const char* row24;
};

// The texts are spelled out again, not taken from kAlignTables, so an unintended change to a table
// fails here.
const PageCase kPages[] = {
    {{},
     "Service Alignment Menu    ",
     {"F1  - HELP", "F2  - REPEATER ALIGNMENT: TX and RX", "F3  - SECURE CARD Adjustment",
      "F4  -", "F5  -", "F6  -", "F7  -", "F8  -", "F9  -", "F10 - EXIT/Return To Main Menu"},
     "  HELP   REPEAT  SECURE                                                 RETURN  ",
     "         ALIGN    ADJ                                                   TO MAIN "},
    {{F(2)},
     "Repeater Alignment Menu   ",
     {"F1  - HELP", "F2  - LOW POWER SETTING", "F3  -", "F4  -", "F5  -", "F6  -", "F7  -",
      "F8  -", "F9  -", "F10 - EXIT/Return To Service Align"},
     "  HELP   LOPWR                                                          RETURN  ",
     "         ALIGN                                                          SERVICE "},
    {{F(3)},
     "Secure Card Alignment Menu",
     {"F1  - HELP", "F2  - CODED DEVIATION ADJUSTMENT", "F3  - DECRYPTED AUDIO LEVEL ADJUSTMENT",
      "F4  -", "F5  -", "F6  -", "F7  -", "F8  -", "F9  -", "F10 - EXIT/Return To Service Align"},
     "  HELP   CODED   DECRYPT                                                RETURN  ",
     "          DEV     AUDIO                                                 SERVICE "},
};

TEST_F(AlignerTest, TheThreeMenuPages) {
  for (const PageCase& c : kPages) {
    AlignFixture f;
    for (Key k : c.keys) f.tp.terminal.Press({k});
    EXPECT_FALSE(RunScript([&] { RunAligner(*f.al); }));
    const Platform& q = f.p;
    EXPECT_EQ(Text(q, 3, 2, 18), "KESTRANE Varnello ");
    EXPECT_EQ(Text(q, 3, 3, 36), "Portable Repeater   Model:K4410/11RT");
    EXPECT_EQ(Text(q, 3, 4, 26), c.title);
    EXPECT_EQ(AttrAt(q, 3, 4), Attr(kWhite, kBlack));
    EXPECT_EQ(Text(q, 44, 2, 31), "Select Function Key F1 - F10   ");
    for (int i = 0; i < 10; ++i) {
      std::string line = c.lines[static_cast<size_t>(i)];
      // One cell more than the text is read, to show that nothing of an earlier page follows it.
      EXPECT_EQ(Text(q, 23, 10 + i, static_cast<int>(line.size()) + 1), line + " ");
      EXPECT_EQ(Text(q, 2, 10 + i, 21), std::string(21, ' '));
    }
    EXPECT_EQ(Text(q, 1, 22, 80), kKeyNumbers);
    EXPECT_EQ(Text(q, 1, 23, 80), c.row23);
    EXPECT_EQ(Text(q, 1, 24, 80), c.row24);
    // The last cell of the row, to show that the bar's colour reaches the right edge.
    EXPECT_EQ(AttrAt(q, 80, 24), kInverse);
    EXPECT_EQ(CharAt(q, 1, 1), 201);
    EXPECT_EQ(CharAt(q, 40, 6), 202);
    EXPECT_EQ(Text(q, 57, 7, 20), std::string(20, ' '));  // no controller version
    EXPECT_FALSE(CursorVisible(q.screen));
  }
}

TEST_F(AlignerTest, StartsWithoutAnInstallationFileOnCom1) {
  EXPECT_FALSE(Run());
  EXPECT_EQ(Text(p, 44, 5, 27), "Installation file not found");
  EXPECT_TRUE(AttrBlinks(AttrAt(p, 44, 5)));
  // With no file the defaults stand in, and their port word has the COM2 bit clear, which means
  // COM1.
  EXPECT_EQ(al->install.port_word, kDefaultPortWord);
  EXPECT_EQ(al->install.program_directory, "");
  EXPECT_EQ(al->bus.port & kPortCom2Bit, 0);
}

TEST_F(AlignerTest, F10OnTheMainMenuEndsAtOnce) {
  tp.terminal.Press({F(10)});
  EXPECT_TRUE(Run());
  EXPECT_TRUE(al->exit_requested);
  // RunAligner turns the cursor off at its start, and F10 turns it off again, so a visible one
  // shows that its last step was reached.
  EXPECT_TRUE(CursorVisible(p.screen));
  EXPECT_EQ(Text(p, 1, 4, 80), std::string(80, ' '));
  EXPECT_EQ(p.tones_started, 0);  // no question, no beep
}

TEST_F(AlignerTest, EachPageTakesOnlyItsOwnKeys) {
  struct Case { std::vector<Key> to_page; const char* title; } cases[] = {
      {{}, "Service Alignment Menu    "},
      {{F(2)}, "Repeater Alignment Menu   "},
      {{F(3)}, "Secure Card Alignment Menu"}};
  for (const Case& c : cases) {
    AlignFixture f;
    for (Key k : c.to_page) f.tp.terminal.Press({k});
    // Ten keys that no page takes: six function keys, two characters, Enter and the up arrow. The
    // character 2 is not F2, and each key costs one beep, hence ten tones.
    f.tp.terminal.Press({F(4), F(5), F(6), F(7), F(8), F(9), Ch('a'), Ch('2'), kEnter, kUp});
    EXPECT_FALSE(RunScript([&] { RunAligner(*f.al); }));
    EXPECT_EQ(f.p.tones_started, 10) << c.title;
    EXPECT_EQ(Text(f.p, 44, 5, 36), kInvalidKey);
    EXPECT_EQ(Text(f.p, 3, 4, 26), c.title);
  }
  // F3 is no entry of the Repeater Alignment Menu.
  tp.terminal.Press({F(2), F(3)});
  EXPECT_FALSE(Run());
  EXPECT_EQ(p.tones_started, 1);
  EXPECT_EQ(Text(p, 3, 4, 26), "Repeater Alignment Menu   ");
}

TEST_F(AlignerTest, MenusOpenAndReturn) {
  // F10 leaves only the submenu. Had it ended the program, Run would give true and the title would
  // be gone.
  tp.terminal.Press({F(2), F(10), F(3), F(10)});
  EXPECT_FALSE(Run());
  EXPECT_EQ(Text(p, 3, 4, 26), "Service Alignment Menu    ");
  EXPECT_EQ(p.tones_started, 0);
}

TEST_F(AlignerTest, HelpTopicsOfTheMenuPages) {
  struct Case { std::vector<Key> keys; const char* first_line; } cases[] = {
      {{F(1)}, "SERVICE ALIGNMENT MENU:"},
      {{F(2), F(1)}, "REPEATER ALIGNMENT MENU:"},
      {{F(3), F(1)}, "CLOAKWIRE ALIGNMENT MENU:"}};
  for (const Case& c : cases) {
    AlignFixture f;
    f.CopyHelpFile();
    for (Key k : c.keys) f.tp.terminal.Press({k});
    EXPECT_FALSE(RunScript([&] { RunAligner(*f.al); }));  // the help page waits
    std::string first = c.first_line;
    EXPECT_EQ(Text(f.p, 4, 10, static_cast<int>(first.size())), first);
    EXPECT_EQ(Text(f.p, 3, 4, 13), "VNL Help Menu");
  }
  // A key closes the help page and the page it came from is drawn again.
  CopyHelpFile();
  // The F10 is used up by the help page; otherwise the title would be that of the service menu.
  tp.terminal.Press({F(3), F(1), F(10)});
  EXPECT_FALSE(Run());
  EXPECT_EQ(Text(p, 3, 4, 26), "Secure Card Alignment Menu");
}

TEST_F(AlignerTest, TheAdjustmentScreensAreReachedAndLeft) {
  struct Case { std::vector<Key> keys; const char* screen; const char* back; } cases[] = {
      {{F(2), F(2)}, "Low Power Alignment Menu  ", "Repeater Alignment Menu   "},
      {{F(3), F(2)}, "Coded Dev Alignment Menu  ", "Secure Card Alignment Menu"},
      {{F(3), F(3)}, "Decrypt Audio Alignment Menu  ", "Secure Card Alignment Menu"}};
  for (const Case& c : cases) {
    AlignFixture f;
    for (Key k : c.keys) f.tp.terminal.Press({k});
    EXPECT_FALSE(RunScript([&] { RunAligner(*f.al); }));
    std::string screen = c.screen;
    EXPECT_EQ(Text(f.p, 3, 4, static_cast<int>(screen.size())), screen);

    AlignFixture g;
    for (Key k : c.keys) g.tp.terminal.Press({k});
    // F3 makes a change, the first F10 brings up the question about the unsaved value and the
    // second leaves without saving.
    g.tp.terminal.Press({F(3), F(10), F(10)});
    EXPECT_FALSE(RunScript([&] { RunAligner(*g.al); }));
    EXPECT_EQ(Text(g.p, 3, 4, 26), c.back);
    // The question itself sends nothing: two presses of F10 make one exit command.
    EXPECT_EQ(g.Commands().size(), 3u);  // start, up, exit
  }
}

TEST_F(AlignerTest, TheMenuTitleIsWholeAfterTheLongerScreenTitle) {
  // Left unchanged at once, and after a save.
  for (std::vector<Key> keys : {std::vector<Key>{F(10)}, std::vector<Key>{F(3), F(8), F(10)}}) {
    AlignFixture f;
    f.tp.terminal.Press({F(3), F(3)});
    for (Key k : keys) f.tp.terminal.Press({k});
    EXPECT_FALSE(RunScript([&] { RunAligner(*f.al); }));
    // Read 37 wide, past the 26 of the menu title, so that remains of the 30-wide screen title
    // would show.
    EXPECT_EQ(Text(f.p, 3, 4, 37), "Secure Card Alignment Menu           ");
    EXPECT_EQ(Text(f.p, 23, 12, 38), "F3  - DECRYPTED AUDIO LEVEL ADJUSTMENT");
  }
}

TEST_F(AlignerTest, WithNoRepeaterTheMenuPageStays) {
  PowerOff();
  tp.terminal.Press({F(2), F(2)});
  EXPECT_FALSE(Run());
  EXPECT_EQ(Text(p, 44, 5, 36), "Serial Bus Failure. Power fault.    ");
  EXPECT_EQ(Text(p, 44, 2, 36), "Press Any Key To Continue           ");
  // The menu title still stands because the start failed before the adjustment screen was drawn.
  EXPECT_EQ(Text(p, 3, 4, 26), "Repeater Alignment Menu   ");

  // The key that ends the message is dropped by the menu page drawn again.
  AlignFixture f;
  f.PowerOff();
  // The message leaves the F10 unread. If the menu then took it, the program would go back to the
  // service menu and the title below would be wrong.
  f.tp.terminal.Press({F(2), F(2), F(10)});
  EXPECT_FALSE(RunScript([&] { RunAligner(*f.al); }));
  EXPECT_EQ(Text(f.p, 3, 4, 26), "Repeater Alignment Menu   ");
  EXPECT_EQ(Text(f.p, 44, 2, 31), "Select Function Key F1 - F10   ");
  EXPECT_EQ(Text(f.p, 44, 5, 36), std::string(36, ' '));
}

// Paced frames with the process held up inside every frame: each step goes
// out once, and the technician is told it may not have reached the repeater.
TEST_F(AlignerTest, AStepThatWentOutLateIsNamedNotRepeated) {
  p.host.com[0] = "virtual:ideal";
  p.host.frames = FrameForm::kPaced;
  tp.clock.PauseEvery(tp.clock.NowMicros(), 3000, 5000);
  // These keys open the low power screen, whose start command is the one that goes out late.
  tp.terminal.Press({F(2), F(2)});
  EXPECT_FALSE(Run());
  EXPECT_NE(Text(p, 1, 25, 80).find(
                "COM1: a late alignment step may not have reached the repeater"),
            std::string::npos)
      << Dump(p);
  std::vector<std::string> events = Events();
  auto count = [&](std::string_view what) {
    // Matches the beginning of an event, so details that follow the word do not matter.
    return std::count_if(events.begin(), events.end(),
                         [&](const std::string& e) { return e.rfind(what, 0) == 0; });
  };
  EXPECT_GT(count("LATE "), 0);
  EXPECT_EQ(count("RESEND"), 0);
  // DTR is raised once for each attempt, so as many rises as opens means that no command was tried
  // twice.
  EXPECT_EQ(count("DTR 1"), count("OPEN"));  // one attempt a command
}

TEST_F(AlignerTest, Com2FromTheInstallationFile) {
  WriteInstallFile(kPortWordCom2);
  // Opens the coded deviation screen and leaves it unchanged, which takes just a start and an
  // exit.
  tp.terminal.Press({F(3), F(2), F(10)});
  EXPECT_FALSE(Run());
  EXPECT_EQ(Text(p, 44, 5, 27), std::string(27, ' '));  // no alert
  // Ports count from 0, so this is COM1, which must stay unused while the repeater on index 1 gets
  // the commands.
  EXPECT_FALSE(SerialPortInUse(p, 0));
  ASSERT_NE(VirtualRepeaterOf(p, 1), nullptr);
  EXPECT_EQ(VirtualRepeaterOf(p, 1)->counters.alignments, 2);  // start and exit
}

TEST_F(AlignerTest, HostNoticesComeBeforeTheFirstMenu) {
  p.host.notices = {"HOST.INI line 2: unknown key FOO"};
  EXPECT_FALSE(Run());
  EXPECT_NE(Text(p, 1, 25, 80).find("HOST.INI line 2: unknown key FOO"), std::string::npos);
  // The notice is still waiting for its key, so no menu title has been drawn yet.
  EXPECT_EQ(Text(p, 3, 4, 26), std::string(26, ' '));
}

TEST_F(AlignerTest, ASavedValueIsKeptByTheRepeaterAcrossRuns) {
  std::string memory = dir + "/repeater.mem";
  VirtualSettingsOf(p).memory_file = memory;
  // Two keys to the low power screen, three steps up and a save. With nothing unsaved, the three
  // F10 leave the screen, the submenu and the program.
  tp.terminal.Press({F(2), F(2), F(3), F(3), F(3), F(8), F(10), F(10), F(10)});
  EXPECT_TRUE(Run());
  std::vector<uint8_t> bytes(kRepeaterMemorySize);
  std::ifstream(memory, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), bytes.size());
  EXPECT_EQ(bytes[kAlignmentAddress], 3);
  // The next target's byte keeps its factory value: a save stores only the target being adjusted.
  EXPECT_EQ(bytes[kAlignmentAddress + 1], kAlignmentTargets[1].factory);

  // The next run starts from it; the screen still counts from 0.
  AlignFixture f;
  // The second repeater shares nothing with the first but this file, so the 3 can only have come
  // from there.
  VirtualSettingsOf(f.p).memory_file = memory;
  // One step up, then four F10: the question, leaving without saving, the submenu and the program.
  f.tp.terminal.Press({F(2), F(2), F(3), F(10), F(10), F(10), F(10)});
  EXPECT_TRUE(RunScript([&] { RunAligner(*f.al); }));
  // The step would have made it 4; leaving without a save puts nothing in memory.
  EXPECT_EQ(f.Repeater().memory[kAlignmentAddress], 3);  // the change was not saved
  EXPECT_EQ(f.Commands().size(), 3u);
}

}  // namespace
