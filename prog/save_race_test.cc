// SAVE while another program saves the same name. The file layer runs the
// other program's save just before this one commits, as it would happen,
// every time the same. A save that asked nobody never replaces a file: a
// name that was taken meanwhile brings the overwrite question then; a yes
// replaces the file it was given for and no other.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "prog/archive_file.h"
#include "prog/archive_test_fixture.h"

namespace {

constexpr std::string_view kQuestion = "File already exist do you wish to write over it? (Y/N)";

struct SaveRaceTest : ArchiveFilesTest {
  SaveRaceTest() {
    other.p.files.current_directory = dir;
    other.p.host.drives[2] = dir;
    SetSystemDescription(ours, "OURS");
  }

  // The other program saves its record under the name once, at the next
  // commit this program makes.
  void OtherSavesAtOurNextCommit(const std::string& description, uint8_t seed) {
    p.files.faults.before_replace = [this, description, seed] {
      p.files.faults.before_replace = nullptr;
      ArchiveRecord rec;
      DecodeArchiveRecord(Bytes(ArchiveFileBytes(description, seed)), rec);
      EXPECT_FALSE(WriteArchiveRecord(other_sh, rec, "C:\\DEMO1.UDT"));
    };
  }
  static ArchiveBytes Bytes(const std::string& s) {
    ArchiveBytes b{};
    std::copy(s.begin(), s.end(), b.begin());
    return b;
  }
  // SAVE of `ours` as DEMO1 with the answers given; true when it ended
  // with no key left over and none missing.
  bool Save(const std::vector<char>& answers) {
    Name("DEMO1");
    for (char a : answers) tp.terminal.Type(std::string(1, a));
    bool ended = RunScript([&] { SaveArchiveFile(sh, ours, data, kArchiveExtension); });
    return ended && tp.terminal.ScriptDone();
  }
  bool QuestionShown() const { return Text(p, 10, 15, 54) == kQuestion; }
  std::string Ours() const {
    ArchiveBytes b{};
    EncodeArchiveRecord(ours, b);
    return std::string(b.begin(), b.end());
  }

  TestPlatform other;
  Shell other_sh{&other.p, &kProgrammerTables, {}};
  ArchiveRecord ours;
  DataDirectory data{"C:", 3};
};

TEST_F(SaveRaceTest, ANameTakenMeanwhileBringsTheQuestionAndNoKeepsTheOtherSave) {
  OtherSavesAtOurNextCommit("OTHER PROGRAM", 1);
  EXPECT_TRUE(Save({'n'}));
  EXPECT_TRUE(QuestionShown()) << Dump(p);
  EXPECT_EQ(Get("DEMO1.UDT"), ArchiveFileBytes("OTHER PROGRAM", 1));
  EXPECT_EQ(Names(), std::vector<std::string>{"DEMO1.UDT"});
}

TEST_F(SaveRaceTest, ANameTakenMeanwhileAnsweredYesIsReplaced) {
  OtherSavesAtOurNextCommit("OTHER PROGRAM", 1);
  EXPECT_TRUE(Save({'y'}));
  EXPECT_TRUE(QuestionShown()) << Dump(p);
  EXPECT_EQ(Get("DEMO1.UDT"), Ours());
  EXPECT_EQ(Names(), std::vector<std::string>{"DEMO1.UDT"});
}

// Yes was said to the file that stood there at the question; another save
// that replaced it meanwhile is asked about again.
TEST_F(SaveRaceTest, AYesReplacesOnlyTheFileItWasGivenFor) {
  Put("DEMO1.UDT", ArchiveFileBytes("OLD", 2));
  OtherSavesAtOurNextCommit("OTHER PROGRAM", 1);
  EXPECT_TRUE(Save({'y', 'n'}));
  EXPECT_EQ(Get("DEMO1.UDT"), ArchiveFileBytes("OTHER PROGRAM", 1));

  OtherSavesAtOurNextCommit("THIRD", 3);
  EXPECT_TRUE(Save({'y', 'y'}));
  EXPECT_EQ(Get("DEMO1.UDT"), Ours());
  EXPECT_EQ(Names(), std::vector<std::string>{"DEMO1.UDT"});
}

TEST_F(SaveRaceTest, WithNobodyElseSavingEachNameIsAskedAboutAtMostOnce) {
  EXPECT_TRUE(Save({}));
  EXPECT_FALSE(QuestionShown());
  EXPECT_EQ(Get("DEMO1.UDT"), Ours());
  SetSystemDescription(ours, "SECOND");
  EXPECT_TRUE(Save({'y'})) << "one question, no second";
  EXPECT_TRUE(QuestionShown());
  EXPECT_EQ(Get("DEMO1.UDT"), Ours());
}

}  // namespace
