// rptctl --remote through a stand-in for ssh (rsh_standin: the far command
// run by a shell in a folder of its own, its streams relayed), the real
// binary at both ends: every verb, what comes back, Ctrl+C, a connection
// that drops, and the files of this computer the far side may not have.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/remote_fixture.h"
#include "tests/harness/line_width.h"

namespace fs = std::filesystem;

namespace {

class RemoteE2e : public RemoteFixture {
 protected:
  // A text form of the far repeater's codeplug with mode 1 named name.
  std::string Renamed(const std::string& text, const std::string& name) {
    std::string t = text;
    const std::string from = "name = \"RPT 1\"";
    const size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) t.replace(at, from.size(), "name = \"" + name + "\"");
    return t;
  }
  bool NearHas(const std::string& name) const { return fs::exists(near + "/" + name); }
};

struct VerbCase {
  std::vector<std::string> args{};
  int status = 0;
  std::string out{};    // in the standard output
  std::string err{};    // in the standard error
  std::string made{};   // a file it leaves here
  std::string input{};  // the standard input
};

// The verbs that need no bus, with files that are only here: each answers
// as it does when run there, and nothing is left there.
TEST_F(RemoteE2e, TheFileVerbsReadAndWriteTheFilesOfHere) {
  FarRepeater(1);
  ASSERT_EQ(RunThere({"-q", "read", "-o", near + "/R.UDT"}).code, 0) << last.err;
  ASSERT_EQ(RunThere({"--trace", near + "/T.trace", "probe"}).code, 0) << last.err;
  const std::string text = (RunThere({"export", near + "/R.UDT"}), last.out);
  WriteWholeFile(near + "/S.toml", Renamed(text, "SITE A"));
  const std::string toml = text;
  const VerbCase cases[] = {
      {{"export", "R.UDT", "-o", "R.toml"}, 0, "", "rptctl: R.toml written", "R.toml"},
      {{"export", "R.UDT"}, 0, "# A repeater codeplug in rptctl's text form.", ""},
      {{"import", "-", "-o", "I.UDT"}, 0, "", "I.UDT written", "I.UDT", toml},
      // The warning is this computer's: rptprog here will not list it.
      {{"import", "-", "-o", "lower.UDT"}, 0, "", "rptprog will not list lower.UDT", "", toml},
      {{"diff", "R.UDT", "I.UDT"}, 0, "", ""},
      {{"diff", "R.UDT", "S.toml"}, 1, "Mode 1 name: \"RPT 1\" -> \"SITE A\"\n", ""},
      {{"diff", "--json", "R.UDT", "S.toml"}, 1, "\"same\": false", ""},
      {{"export", "--against", "R.toml", "S.toml"}, 0, "name = \"SITE A\"", ""},
      {{"trace", "--stats", "T.trace"}, 0, "frames", ""},
      {{"import", "Missing.toml", "-o", "M.UDT"}, 2, "", "Missing.toml: No such file or directory"},
      {{"info"}, 0, far, ""},
      {{"history"}, 0, "read     read", ""},
      {{"diff", "R.UDT"}, 2, "", "B is required"},
  };
  for (const VerbCase& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    Launched l = last = Launch(Remote(c.args), c.input);
    EXPECT_EQ(l.code, c.status) << l.err;
    EXPECT_NE(l.out.find(c.out), std::string::npos) << l.out;
    EXPECT_NE(Unwrapped(l.err).find(c.err), std::string::npos) << l.err;
    if (!c.made.empty()) {
      EXPECT_TRUE(NearHas(c.made)) << c.made;
    }
  }
  EXPECT_EQ(SlurpFile(near + "/I.UDT"), SlurpFile(near + "/R.UDT"));
  // A standard output closed here is closed there: nothing is done.
  std::string line;
  for (const std::string& w : Remote({"export", "R.UDT"})) line += " '" + w + "'";
  last = Launch({"/bin/sh", "-c", line + " >&-"});
  EXPECT_EQ(last.code, 2);
  EXPECT_NE(Unwrapped(last.err).find("the standard output is closed, so export could not give"),
            std::string::npos)
      << last.err;
  EXPECT_TRUE(StrayFarFiles().empty()) << testing::PrintToString(StrayFarFiles());
  EXPECT_FALSE(NearHas("M.UDT"));
}

// This computer's HOST.INI is read here as a run here reads it: the virtual
// repeater's keys among the rest, each bad line named once, in its place.
TEST_F(RemoteE2e, TheHostIniHereIsWarnedOfAsARunHereWarns) {
  FarRepeater(1);
  WriteWholeFile(near + "/HOST.INI", "VIRTUAL.NOISE = 2\nVIRTUAL.SEED = 4\nFOO = 1\n");
  EXPECT_EQ(RunRemote({"info"}).code, 0) << last.err;
  const std::string err = Unwrapped(last.err);
  EXPECT_NE(err.find("rptctl: warning: HOST.INI line 1: VIRTUAL.NOISE not 0 to 1, ignored\n"
                     "rptctl: warning: HOST.INI line 3: unknown key FOO ignored\n"),
            std::string::npos)
      << last.err;
  EXPECT_EQ(err.find("VIRTUAL.SEED"), std::string::npos) << last.err;
}

// read, verify, probe: the repeater there, the output and the records here.
TEST_F(RemoteE2e, AReadComesBackWithItsRecordNamedWithTheHost) {
  FarRepeater(1);
  // A name no shell must read as anything but itself, there or here.
  const std::string odd = "it's $(touch pwned) `touch pwned`.UDT";
  ASSERT_EQ(RunRemote({"read", "-o", odd}).code, 0) << last.err;
  EXPECT_EQ(SlurpFile(near + "/" + odd).substr(0, FarCodeplug().size()), FarCodeplug());
  EXPECT_FALSE(fs::exists(near + "/pwned") || fs::exists(far + "/pwned") ||
               fs::exists(temp.path() + "/pwned"));
  EXPECT_NE(SlurpFile(log).find("'--serve' '1' '-C' '" + far + "' '--' 'read' '-o' "
                                "'it'\\''s $(touch pwned) `touch pwned`.UDT'"),
            std::string::npos)
      << SlurpFile(log);

  std::vector<std::string> far_lines = IndexLines(far);
  std::vector<std::string> near_lines = IndexLines(near);
  ASSERT_EQ(far_lines.size(), 1u);
  ASSERT_EQ(near_lines.size(), 1u);
  EXPECT_NE(far_lines[0].find("\t-\trptctl\tread\tCOM1\tvirtual\t"), std::string::npos);
  EXPECT_NE(near_lines[0].find("\thill3\trptctl\tread\tCOM1\tvirtual\t"), std::string::npos);
  const std::string far_file = far_lines[0].substr(far_lines[0].rfind('\t') + 1);
  const std::string near_file = near_lines[0].substr(near_lines[0].rfind('\t') + 1);
  EXPECT_EQ(near_file, far_file.substr(0, 16) + "hill3-read.UDT");
  EXPECT_EQ(SlurpFile(near + "/history/" + near_file), SlurpFile(far + "/history/" + far_file));
  EXPECT_NE(Unwrapped(last.err).find("rptctl: hill3:" + far + "/history/" + far_file +
                                     " kept here as"),
            std::string::npos)
      << last.err;

  // The text form on the standard output, as the far side wrote it.
  ASSERT_EQ(RunRemote({"-q", "read"}).code, 0);
  const std::string read_out = last.out;
  ASSERT_EQ(RunThere({"-q", "read"}).code, 0);
  EXPECT_EQ(read_out, last.out);

  EXPECT_EQ(RunRemote({"-q", "verify", odd}).code, 0) << last.err;
  ASSERT_EQ(RunRemote({"probe"}).code, 0);
  // Its first line; how the line was driven follows.
  EXPECT_EQ(last.out.rfind("COM1 = virtual: the repeater answers; controller version 2.5\n", 0), 0u)
      << last.out;
  // The bus trace of --trace is a file here too, appended as a line appends.
  ASSERT_EQ(RunRemote({"--trace", "T.trace", "probe"}).code, 0) << last.err;
  ASSERT_EQ(RunRemote({"--trace", "T.trace", "probe"}).code, 0) << last.err;
  ASSERT_EQ((last = Launch({Rptctl(), "-C", near, "trace", "--stats", "T.trace"})).code, 0);
  EXPECT_EQ(last.out.rfind("frames          4 (0 writes, 4 reads, 0 other)\n", 0), 0u) << last.out;
  // A line that cannot be used there is the same 4 here.
  EXPECT_EQ(RunRemote({"--device", "/nonexistent/ttyUSB9", "probe"}).code, 4);
  EXPECT_NE(last.err.find("COM1 = /nonexistent/ttyUSB9: missing"), std::string::npos);
  EXPECT_TRUE(StrayFarFiles().empty()) << testing::PrintToString(StrayFarFiles());
}

// program and restore: what the repeater held kept there and here, the
// read-back, and a local restore that never takes the far copy for one of
// this computer's repeater.
TEST_F(RemoteE2e, AProgramKeepsItsCopiesThereAndHereAndRestorePutsItBack) {
  FarRepeater(1);
  const std::string held = FarCodeplug();
  ASSERT_EQ(RunThere({"-q", "read", "-o", near + "/R.toml"}).code, 0);
  WriteWholeFile(near + "/S.toml", Renamed(SlurpFile(near + "/R.toml"), "SITE A"));

  ASSERT_EQ(RunRemote({"program", "--dry-run", "S.toml"}).code, 1) << last.err;
  EXPECT_EQ(last.out, "Changes (repeater on COM1 -> file S.toml):\n"
                      "  Mode 1 name: \"RPT 1\" -> \"SITE A\"\n");
  // No terminal here, so nobody there can be asked either.
  EXPECT_EQ(RunRemote({"program", "S.toml"}).code, 2);
  EXPECT_NE(Unwrapped(last.err).find("give --yes to program"), std::string::npos) << last.err;
  ASSERT_EQ(RunRemote({"program", "--yes", "S.toml"}).code, 0) << last.err;
  EXPECT_NE(Unwrapped(last.err).find("programmed and verified: the repeater holds S.toml"),
            std::string::npos);
  EXPECT_NE(FarCodeplug(), held);
  EXPECT_EQ(RunRemote({"-q", "verify", "S.toml"}).code, 0);
  EXPECT_EQ(RunRemote({"-q", "verify", "R.toml"}).code, 1);
  EXPECT_EQ(last.out, "Differences (file R.toml -> repeater on COM1):\n"
                      "  Mode 1 name: \"RPT 1\" -> \"SITE A\"\n");

  std::vector<std::string> near_lines = IndexLines(near);
  ASSERT_EQ(near_lines.size(), 3u);
  const char* results[] = {"\tbefore\t", "\tverified\t", "\tdiffers\t"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(near_lines[i].find(results[i]), std::string::npos) << near_lines[i];
    EXPECT_NE(near_lines[i].find("\thill3\t"), std::string::npos) << near_lines[i];
  }
  const std::string before = near_lines[0].substr(near_lines[0].rfind('\t') + 1);
  EXPECT_NE(before.find("-hill3-before.UDT"), std::string::npos);
  EXPECT_EQ(SlurpFile(near + "/history/" + before).substr(0, held.size()), held);
  ASSERT_EQ((last = Launch({Rptctl(), "-C", near, "history"})).code, 0);
  EXPECT_NE(last.out.find("on hill3, COM1 = virtual"), std::string::npos);
  // This computer's own restore finds no copy of its own repeater.
  last = Launch({Rptctl(), "-C", near, "restore", "--yes"});
  EXPECT_EQ(last.code, 2);
  EXPECT_NE(Unwrapped(last.err).find("no ...-before.UDT in history to restore"),
            std::string::npos)
      << last.err;

  // With no file, the newest copy there goes back.
  ASSERT_EQ(RunRemote({"restore", "--yes"}).code, 0) << last.err;
  EXPECT_NE(Unwrapped(last.err).find("restoring the newest copy of what the repeater held: history/"),
            std::string::npos);
  EXPECT_NE(Unwrapped(last.err).find("-before.UDT on hill3"), std::string::npos) << last.err;
  EXPECT_EQ(FarCodeplug(), held);
  // The copy here goes over as a file of this computer: it is what the
  // repeater holds again.
  EXPECT_EQ(RunRemote({"restore", "--dry-run", "history/" + before}).code, 0) << last.err;
  EXPECT_EQ(last.out.substr(0, 12), "No changes: ");
  EXPECT_TRUE(StrayFarFiles().empty()) << testing::PrintToString(StrayFarFiles());
}

// On a terminal here the far side asks, as it would on its own: the
// question, the progress lines updating in place, the answer typed here.
TEST_F(RemoteE2e, TheQuestionIsAskedOnTheTerminalHere) {
  FarRepeater(1);
  ASSERT_EQ(RunThere({"-q", "read", "-o", near + "/R.toml"}).code, 0);
  WriteWholeFile(near + "/S.toml", Renamed(SlurpFile(near + "/R.toml"), "SITE A"));
  std::string line = "exec";
  for (const std::string& w : Remote({"program", "S.toml"})) {
    std::string q = "'";
    for (char c : w) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += " " + q + "'";
  }
  const std::string script = temp.path() + "/program.sh";
  WriteWholeFile(script, "#!/bin/sh\n" + line + "\n");
  ::chmod(script.c_str(), 0755);
  // Ctrl+C at the question here is Ctrl+C at the question there.
  {
    PtyTerminal t(80, 24);
    ASSERT_TRUE(t.Start(script, near));
    ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenContains("[y/N]"); }, 30000));
    t.TypeChar('c', VTERM_MOD_CTRL);
    ASSERT_TRUE(t.WaitExit(30000));
    EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 130);
    EXPECT_TRUE(t.ScreenContains("rptctl: interrupted: nothing was programmed"));
    EXPECT_EQ(FarCodeplug().find("SITE A"), std::string::npos);
  }
  PtyTerminal t(80, 24);
  ASSERT_TRUE(t.Start(script, near));
  ASSERT_TRUE(t.WaitUntil([&] { return t.ScreenContains("[y/N]"); }, 30000));
  EXPECT_TRUE(t.ScreenContains("Program S.toml (1 mode, \"REPEATER\") into the repeater on"));
  EXPECT_TRUE(t.ScreenContains("Read what it holds: 2 blocks"));
  EXPECT_FALSE(t.ScreenContains("Reading what it holds: block 1 of 2")) << "updated in place";
  t.TypeChar('y');
  t.PressKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(t.WaitExit(30000));
  EXPECT_TRUE(WIFEXITED(t.status()) && WEXITSTATUS(t.status()) == 0);
  EXPECT_TRUE(t.ScreenContains("programmed and verified: the repeater holds S.toml"));
  EXPECT_NE(FarCodeplug().find("SITE A"), std::string::npos);
}

// Ctrl+C here reaches the far side as a frame (the stand-in runs it in a
// session of its own, where no terminal's signal goes): it stops after its
// block, and the line it prints puts the repeater back through this copy.
TEST_F(RemoteE2e, CtrlCStopsTheFarSideAfterItsBlockAndTheLinePutsItBack) {
  FarRepeater(4);
  const std::string held = FarCodeplug();
  ASSERT_EQ(RunThere({"-q", "read", "-o", near + "/R.toml"}).code, 0);
  WriteWholeFile(near + "/S.toml", Renamed(SlurpFile(near + "/R.toml"), "SITE A"));
  last = Launch(Remote({"program", "--yes", "S.toml"}), {}, "Programming block 2 of");
  EXPECT_TRUE(last.cue_seen);
  EXPECT_EQ(last.code, 130) << last.err;
  EXPECT_NE(last.err.find("rptctl: interrupted after block "), std::string::npos) << last.err;
  EXPECT_NE(FarCodeplug(), held);
  std::vector<std::string> far_lines = IndexLines(far);
  ASSERT_EQ(far_lines.size(), 3u);  // the read, the before-copy, the programming
  EXPECT_NE(far_lines[2].find("\tinterrupted\t"), std::string::npos);
  ASSERT_EQ(IndexLines(near).size(), 2u);
  EXPECT_NE(IndexLines(near)[1].find("\thill3\trptctl\tprogram\t"), std::string::npos);

  // The line, as printed, pasted into a shell.
  std::string line;
  std::istringstream in(last.err);
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("    rptctl ", 0) == 0) line = l.substr(4);
  }
  ASSERT_NE(line.find(" --remote hill3:" + far + " --rsh "), std::string::npos) << last.err;
  ASSERT_NE(line.find(" restore history/"), std::string::npos) << line;
  EXPECT_NE(line.find("-hill3-before.UDT"), std::string::npos) << line;
  last = Launch({"/bin/sh", "-c", "PATH='" + BuildDir() + "':\"$PATH\" " + line + " --yes"});
  ASSERT_EQ(last.code, 0) << last.err;
  EXPECT_EQ(FarCodeplug(), held);
}

// The connection drops in the middle of programming: the far side goes on
// alone to the end of its block and keeps its before-copy; here the run
// says so, names that copy and this one, and ends with 3.
TEST_F(RemoteE2e, AConnectionThatDropsIsToldWithTheCopyThere) {
  FarRepeater(4);
  ASSERT_EQ(RunThere({"-q", "read", "-o", near + "/R.toml"}).code, 0);
  WriteWholeFile(near + "/S.toml", Renamed(SlurpFile(near + "/R.toml"), "SITE A"));
  last = Launch(Remote({"program", "--yes", "S.toml"}, "--drop-when 'Programming block 2 of'"));
  EXPECT_EQ(last.code, 3) << last.err;
  std::vector<std::string> far_lines = IndexLines(far);
  ASSERT_EQ(far_lines.size(), 3u) << SlurpFile(far + "/history/index.tsv");
  EXPECT_NE(far_lines[1].find("\tbefore\t"), std::string::npos);
  EXPECT_NE(far_lines[2].find("\tinterrupted\t"), std::string::npos);
  const std::string far_before = far_lines[1].substr(far_lines[1].rfind('\t') + 1);
  EXPECT_TRUE(fs::exists(far + "/history/" + far_before));
  const std::string joined = Unwrapped(last.err);
  EXPECT_NE(joined.find("rptctl: the connection to hill3 ended before the run there did"),
            std::string::npos)
      << last.err;
  EXPECT_NE(joined.find("what the repeater on virtual held before is in hill3:" + far +
                        "/history/" +
                        far_before),
            std::string::npos)
      << last.err;
  EXPECT_NE(joined.find("and here in history/" + far_before.substr(0, 16) + "hill3-before.UDT"),
            std::string::npos)
      << last.err;
  EXPECT_NE(last.err.find("  to put it back:\n    rptctl -C "), std::string::npos) << last.err;
}

}  // namespace
