// Every help text of the programs as built fits a terminal of 80 columns:
// each program's --help and --version, the help of every command rptctl
// lists (so a command added later is looked at too), and what the programs
// say when they are started outside a terminal or given what they refuse.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/rptprog_session.h"
#include "tests/harness/line_width.h"

namespace {

// What a command line prints on stdout and stderr, with its exit status.
struct Printed {
  int status = -1;
  std::string text;
};

Printed RunCommand(const std::string& command) {
  Printed p;
  std::FILE* pipe = ::popen((command + " 2>&1 </dev/null").c_str(), "r");
  if (pipe == nullptr) return p;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) p.text.append(buf, n);
  int status = ::pclose(pipe);
  p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return p;
}

std::string Program(const std::string& name) { return BuildDir() + "/" + name; }

// The commands a --help lists under "Commands:", one a line.
std::vector<std::string> CommandsOf(const std::string& help) {
  std::vector<std::string> commands;
  std::istringstream lines(help);
  std::string line;
  bool in_list = false;
  while (std::getline(lines, line)) {
    if (line == "Commands:") {
      in_list = true;
    } else if (in_list && line.rfind("  ", 0) == 0) {
      std::istringstream words(line);
      std::string word;
      words >> word;
      commands.push_back(word);
    } else if (in_list) {
      break;
    }
  }
  return commands;
}

TEST(HelpWidth, EveryHelpTextFitsEightyColumns) {
  std::vector<std::string> commands;
  for (const char* program : {"rptprog", "rptalign", "rptinst", "rptctl"}) {
    if (!std::filesystem::exists(Program(program))) continue;
    for (const char* option : {"--help", "--version"})
      commands.push_back(Program(program) + " " + option);
  }
  ASSERT_FALSE(commands.empty()) << "nothing is built";
  if (std::filesystem::exists(Program("rptctl"))) {
    Printed top = RunCommand(Program("rptctl") + " --help");
    std::vector<std::string> verbs = CommandsOf(top.text);
    EXPECT_GE(verbs.size(), 9u) << top.text;
    for (const std::string& v : verbs) commands.push_back(Program("rptctl") + " " + v + " --help");
  }
  for (const std::string& c : commands) {
    Printed p = RunCommand(c);
    EXPECT_EQ(p.status, 0) << c << "\n" << p.text;
    EXPECT_GT(p.text.size(), 0u) << c;
    ExpectLinesFit(p.text, c);
  }
}

// Started with no terminal, or with a command line they do not take, the
// full-screen programs and the others say so in lines that fit.
TEST(HelpWidth, WhatTheProgramsSayOutsideATerminalFits) {
  for (const char* c : {"rptprog", "rptalign", "rptprog --bogus", "rptalign extra", "rptinst",
                        "rptctl", "rptctl frob", "rptinst --bogus", "rptctl read --bogus"}) {
    std::string command = c;
    const std::string program = command.substr(0, command.find(' '));
    if (!std::filesystem::exists(Program(program))) continue;
    Printed p = RunCommand(Program(program) + command.substr(program.size()));
    EXPECT_NE(p.status, 0) << c;
    EXPECT_GT(p.text.size(), 0u) << c;
    ExpectLinesFit(p.text, c);
  }
}

}  // namespace
