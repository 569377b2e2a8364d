// The README's recipe for a repeater on a USB serial adapter, followed as a
// technician would: its rptinst line run as printed (the folder being this
// test's own), then rptprog started there saves an archive at the first try.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/host_config.h"
#include "prog/programmer.h"
#include "tests/harness/temp_folder.h"
#include "tests/harness/test_dirs.h"
#include "tests/harness/test_platform.h"

namespace {

namespace fs = std::filesystem;

// The command of the README that lays out a folder for an adapter: from
// "build/rptinst --port=COM1 --com1=/dev/ttyUSB0" to its first line that
// does not end in a backslash.
std::string AdapterRecipe() {
  const std::string readme = Slurp(SourceDir() + "/README.md");
  size_t start = readme.find("build/rptinst --port=COM1 --com1=/dev/ttyUSB0");
  if (start == std::string::npos) return "";
  std::string command;
  for (size_t pos = start;;) {
    size_t nl = readme.find('\n', pos);
    std::string line = readme.substr(pos, nl - pos);
    bool more = !line.empty() && line.back() == '\\';
    command += more ? line.substr(0, line.size() - 1) : line;
    if (!more || nl == std::string::npos) break;
    pos = nl + 1;
  }
  return command;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

TEST(ReadmeRecipe, TheAdapterRecipeSavesAnArchiveAtTheFirstSave) {
  if (!fs::exists(BuildDir() + "/rptinst")) GTEST_SKIP() << "rptinst is not built";
  TempFolder temp("rpt-recipe");
  const std::string root = temp.path;
  const std::string folder = root + "/repeater";  // the recipe's /home/tech/repeater
  fs::create_directory(folder);

  std::string recipe = AdapterRecipe();
  ASSERT_FALSE(recipe.empty()) << "README has no adapter recipe";
  ASSERT_NE(recipe.find("/home/tech/repeater"), std::string::npos) << recipe;
  recipe = ReplaceAll(recipe, "/home/tech/repeater", folder);
  recipe = ReplaceAll(recipe, "build/rptinst", BuildDir() + "/rptinst");
  const std::string out = root + "/out";
  int status = std::system(("cd '" + root + "' && " + recipe + " >'" + out + "' 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << recipe << "\n" << Slurp(out);
  EXPECT_NE(Slurp(out).find("data directory C:\\CODEPLUG made"), std::string::npos) << Slurp(out);

  // rptprog in the folder: the missing adapter is told first, then SAVE.
  TestPlatform tp;
  tp.p.files.current_directory = folder;
  LoadHostConfig(tp.p.host, folder + "/HOST.INI");
  ASSERT_TRUE(tp.p.host.notices.empty());
  auto pg = std::make_unique<Programmer>(tp.p);
  tp.terminal.Press({Ch(' ')});  // "COM1 = /dev/ttyUSB0: no such device ..."
  tp.terminal.Press({F(3), F(3), Ch('y')});
  tp.terminal.Type("site1");
  tp.terminal.Press({kEnter});
  EXPECT_FALSE(RunScript([&] { RunProgrammer(*pg); }));
  EXPECT_EQ(Text(tp.p, 44, 5, 36), std::string(36, ' ')) << "no alert after the save";
  EXPECT_EQ(Slurp(folder + "/CODEPLUG/SITE1.UDT").size(), 4304u);
}

}  // namespace
