// The installation as a package lays it out: `cmake --install` of this build
// into a fresh DESTDIR, the installed programs run from there, the manual
// pages rendered by man, the completion script run by bash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "shell/help.h"
#include "tests/e2e/install_e2e_fixture.h"
#include "tests/e2e/rptprog_session.h"

namespace {

using namespace install_e2e;

TEST_F(InstallTest, HoldsTheProgramsHelpFileDocsManPagesCompletionAndUdevRule) {
  ASSERT_TRUE(Install("/usr"));
  EXPECT_EQ(InstalledFiles(), ExpectedFiles());
  for (const std::string& f : ExpectedFiles()) {
    struct stat st {};
    ASSERT_EQ(::stat((Root() + "/" + f).c_str(), &st), 0) << f;
    mode_t want = f.rfind("bin/", 0) == 0 ? 0755 : 0644;
    EXPECT_EQ(st.st_mode & 07777, want) << f;
  }
  EXPECT_EQ(ReadWhole(Root() + "/share/rptsuite/ZN4HELP.DTA"),
            ReadWhole(BuildDir() + "/ZN4HELP.DTA"));
  EXPECT_NE(ReadWhole(Root() + "/lib/udev/rules.d/60-rptsuite-ftdi.rules")
                .find("DRIVER==\"ftdi_sio\", ATTR{latency_timer}=\"1\""),
            std::string::npos);
  EXPECT_NE(ReadWhole(Root() + "/lib/udev/rules.d/60-rptsuite-serial.rules")
                .find("KERNEL==\"ttyS[0-9]*\", TEST==\"rx_trig_bytes\", ATTR{rx_trig_bytes}=\"1\""),
            std::string::npos);
  EXPECT_NE(ReadWhole(Root() + "/lib/udev/rules.d/60-rptsuite-serial.rules")
                .find("GROUP=\"dialout\", MODE=\"0660\""),
            std::string::npos);
}

TEST_F(InstallTest, RptinstLaysOutAFolderWhoseRptprogShowsTheHelpPages) {
  ASSERT_TRUE(Install("/usr"));
  TempDir work;
  std::string out;
  ASSERT_EQ(LayOut(Root(), work.path(), &out), 0) << out;
  EXPECT_NE(out.find("ZN4HELP.DTA written"), std::string::npos) << out;
  const std::string help = work.path() + "/ZN4HELP.DTA";
  EXPECT_EQ(ReadWhole(help), ReadWhole(Root() + "/share/rptsuite/ZN4HELP.DTA"));

  PtyTerminal t(80, 25);
  ASSERT_TRUE(t.Start(Root() + "/bin/rptprog", work.path(), {"LC_ALL=C.UTF-8"}));
  ASSERT_TRUE(t.WaitUntil([&] { return MainMenuShown(t); }, kScreenTimeoutMs));
  t.PressFunctionKey(1);
  // The main menu's topic, drawn from the help file that rptinst copied.
  const std::string first = LineOf(Root() + "/share/rptsuite/ZN4HELP.DTA",
                                   HelpTopicFirstLine(kHelpGroupMenus, HelpTopic{3}));
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(t.WaitUntil(
      [&] { return t.Text(kHelpColumn, kHelpFirstRow, static_cast<int>(first.size())) == first; },
      kScreenTimeoutMs))
      << t.RowText(kHelpFirstRow) << "\n" << t.RowText(5);
}

TEST_F(InstallTest, AMovedInstallationFindsItsOwnHelpFile) {
  ASSERT_TRUE(Install("/opt/rptsuite"));
  const std::string moved = dest_.path() + "/elsewhere";
  fs::rename(Root(), moved);
  TempDir work;
  std::string out;
  ASSERT_EQ(LayOut(moved, work.path(), &out), 0) << out;
  EXPECT_EQ(ReadWhole(work.path() + "/ZN4HELP.DTA"),
            ReadWhole(moved + "/share/rptsuite/ZN4HELP.DTA"));
}

TEST_F(InstallTest, WithoutItsHelpFileRptinstNamesTheInstalledOne) {
  ASSERT_TRUE(Install("/usr"));
  const std::string help = Root() + "/share/rptsuite/ZN4HELP.DTA";
  fs::remove(help);
  TempDir work;
  std::string out;
  EXPECT_EQ(LayOut(Root(), work.path(), &out), 2);
  EXPECT_NE(out.find(help), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(work.path() + "/INSTALL.DTA"));
}

// The build's date as date(1) prints it in UTC with format.
std::string BuildDate(const std::string& format) {
  std::string out;
  EXPECT_EQ(RunShell("TZ=UTC date -d @" RPT_SOURCE_DATE_EPOCH " " + Quoted(format), &out), 0);
  out.erase(out.find_last_not_of('\n') + 1);
  return out;
}

// Builds the package of this build into out as make package does; its path.
std::string BuildPackage(const TempDir& out) {
  std::string log;
  EXPECT_EQ(RunShell(Quoted(RPT_CPACK_COMMAND) + " --config " +
                         Quoted(BuildDir() + "/CPackConfig.cmake") + " -B " + Quoted(out.path()),
                     &log),
            0)
      << log;
  std::string arch;
  EXPECT_EQ(RunShell("dpkg --print-architecture", &arch), 0);
  arch.erase(arch.find_last_not_of('\n') + 1);
  const std::string deb = out.path() + "/rptsuite_" RPT_VERSION "_" + arch + ".deb";
  EXPECT_TRUE(fs::exists(deb)) << log;
  return deb;
}

// What make package builds: the same files, owned by root and all dated
// by the build, with the libraries the programs link as its dependencies.
TEST(Package, HoldsTheInstallationAndDependsOnTheProgramsLibraries) {
  TempDir out;
  const std::string deb = BuildPackage(out);
  ASSERT_TRUE(fs::exists(deb));

  std::string listing;
  ASSERT_EQ(RunShell("TZ=UTC dpkg-deb -c " + Quoted(deb), &listing), 0) << listing;
  const std::string stamp = BuildDate("+%Y-%m-%d %H:%M");
  std::istringstream lines(listing);
  std::set<std::string> files;
  std::string mode, owner, size, date, time, path;
  while (lines >> mode >> owner >> size >> date >> time >> path) {
    EXPECT_EQ(owner, "root/root") << path;
    EXPECT_EQ(date + " " + time, stamp) << path;
    if (mode[0] == 'd') continue;
    ASSERT_EQ(path.rfind("./usr/", 0), 0u) << path;
    path = path.substr(6);
    files.insert(path);
    EXPECT_EQ(mode, path.rfind("bin/", 0) == 0 ? "-rwxr-xr-x" : "-rw-r--r--") << path;
  }
  EXPECT_EQ(files, ExpectedFiles());

  std::string depends;
  ASSERT_EQ(RunShell("dpkg-deb -f " + Quoted(deb) + " Depends", &depends), 0);
  for (const char* lib : {"libc6", "libstdc++6", "libncursesw6"}) {
    EXPECT_NE(depends.find(lib), std::string::npos) << depends;
  }
}

// Debian's package checker finds nothing a distribution would send back:
// no error and no warning (its informational notes are not asked about).
TEST(Package, LintianFindsNoErrorAndNoWarning) {
  TempDir out;
  const std::string deb = BuildPackage(out);
  ASSERT_TRUE(fs::exists(deb));
  std::string report;
  EXPECT_EQ(RunShell("lintian --fail-on error,warning " + Quoted(deb), &report), 0) << report;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
    EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
  }
  // The description keeps to the width dpkg shows.
  std::string control;
  ASSERT_EQ(RunShell("dpkg-deb -f " + Quoted(deb) + " Description", &control), 0);
  std::istringstream description(control);
  while (std::getline(description, line)) EXPECT_LE(line.size(), 80u) << line;
}

// The programs as the release build links them: every hardening feature
// Debian asks for. The control-flow marking of the whole program is not
// asked of hardening-check, since Debian 12's own C library start files do
// not carry it; that the programs' own code has it is seen in main.
TEST(Hardening, EveryProgramHasDebiansHardeningFeatures) {
  if (!RPT_HARDENED) GTEST_SKIP() << "this build is not hardened (RPT_HARDEN is off)";
  for (const char* program : {"rptprog", "rptalign", "rptinst", "rptctl"}) {
    if (!Built(program)) continue;
    SCOPED_TRACE(program);
    const std::string path = BuildDir() + "/" + program;
    std::string report;
    EXPECT_EQ(RunShell("hardening-check --nocfprotection " + Quoted(path), &report), 0) << report;
    std::string main_code;
    ASSERT_EQ(RunShell("objdump -d --disassemble=main " + Quoted(path), &main_code), 0);
    size_t at = main_code.find("<main>:");
    ASSERT_NE(at, std::string::npos) << main_code;
    EXPECT_NE(main_code.find("endbr64", at), std::string::npos) << main_code;
    // No folder of the machine that built it.
    std::string paths;
    RunShell("strings -a " + Quoted(path) + " | grep -F " + Quoted(BuildDir()), &paths);
    EXPECT_EQ(paths, "");
  }
}

// Every page built, installed or not: man renders it at 80 columns without
// a warning of any kind groff knows, and it has the sections a technician
// looks for.
TEST(ManPages, EveryPageRendersWithoutWarningsAndHasItsSections) {
  std::vector<std::string> pages;
  for (const auto& e : fs::directory_iterator(BuildDir() + "/man")) {
    if (e.path().extension() == ".gz") pages.push_back(e.path().string());
  }
  EXPECT_EQ(pages.size(), 7u);
  const char* const sections[] = {"NAME", "DESCRIPTION", "EXAMPLE", "FILES", "EXIT STATUS",
                                  "DEVICE ACCESS", "SEE ALSO"};
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    std::string warnings;
    EXPECT_EQ(
        RunShell("MANWIDTH=80 man --warnings=w -l " + Quoted(page) + " 2>&1 >/dev/null", &warnings),
        0);
    EXPECT_EQ(warnings, "");
    std::string text;
    ASSERT_EQ(RunShell("MANWIDTH=80 man -l " + Quoted(page) + " 2>/dev/null", &text), 0);
    std::istringstream lines(text);
    std::set<std::string> headings;
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line[0] != ' ') headings.insert(line);
      // Columns, not bytes: box-drawing characters are three bytes each.
      size_t columns = 0;
      for (unsigned char c : line) columns += (c & 0xC0) != 0x80;
      EXPECT_LE(columns, 80u) << line;
    }
    for (const char* s : sections) EXPECT_EQ(headings.count(s), 1u) << s;
    EXPECT_NE(text.find("dialout"), std::string::npos);
    EXPECT_EQ(text.find("pecification"), std::string::npos);
  }
}

// A page's footer carries the build's date, never the day it was built on,
// so that two builds of one commit give the same pages.
TEST(ManPages, CarryTheDateOfTheBuild) {
  const std::string page = ReadWhole(BuildDir() + "/man/rptprog.1");
  const size_t th = page.find("\n.TH ");
  ASSERT_NE(th, std::string::npos);
  const std::string line = page.substr(th + 1, page.find('\n', th + 1) - th - 1);
  EXPECT_NE(line.find("\"" + BuildDate("+%Y-%m-%d") + "\""), std::string::npos) << line;
}

}  // namespace
