// rptinst against what comes from outside and from the system: control
// characters in its arguments and the files it reads, values HOST.INI could
// not hold, and signals while it writes.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "installer/rptinst_test_fixture.h"
#include "platform/host_config.h"
#include "tests/harness/visible_output.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Temporaries(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename();
    if (name.find(".tmp-") != std::string::npos) out.push_back(name);
  }
  return out;
}

// rptinst with these arguments, run directly (no shell to quote them); its
// exit status, with what it printed in out and err.
int RunDirect(RptinstTest& t, const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv{const_cast<char*>("rptinst")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    FILE* out = std::fopen((t.dir + "/out").c_str(), "w");
    FILE* err = std::fopen((t.dir + "/err").c_str(), "w");
    if (out == nullptr || err == nullptr) _exit(126);
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    execv(t.tool.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  t.out = Slurp(t.dir + "/out");
  t.err = Slurp(t.dir + "/err");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RptinstTest, ControlCharactersAreShownNotSent) {
  const std::string odd = dir + "/odd\x9b";
  fs::create_directory(odd);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string shown;
  } cases[] = {
      {{"--com1=/dev/\x1b]0;x\x07", folder}, 2,
       "--com1 \"/dev/\\x1b]0;x\\x07\" holds the control character \\x1b"},
      {{"--data-dir=C:\\\x1b[2J", folder}, 2, "--data-dir holds the control character \\x1b"},
      {{dir + "/\x1b[2Jnone"}, 2, "/\\x1b[2Jnone: No such file or directory"},
      {{odd}, 0, "odd\\x9b/INSTALL.DTA written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(RunDirect(*this, c.args), c.code) << err;
    EXPECT_NE((out + err).find(c.shown), std::string::npos) << out << err;
    EXPECT_TRUE(AllVisible(out)) << out;
    EXPECT_TRUE(AllVisible(err)) << err;
  }
  // What the programs will say of HOST.INI, said now, as visibly.
  std::ofstream(folder + "/HOST.INI") << "\x1b[31mCOM9 = x\n";
  EXPECT_EQ(Rptinst("'" + folder + "'"), 0) << err;
  EXPECT_NE(err.find("unknown key \\x1b[31MCOM9 ignored"), std::string::npos) << err;
  EXPECT_TRUE(AllVisible(out + err)) << out << err;
}

// A line longer than HOST.INI's limit is a line the programs ignore: such a
// value is refused before anything is written.
TEST_F(RptinstTest, AValueTooLongForAHostIniLineIsRefused) {
  const std::string f = " '" + folder + "'";
  const std::string longest = "/dev/" + std::string(kMaxHostIniLine - 5 - 7, 'x');  // "COM1 = "
  for (const std::string option : {"--com1", "--trace", "--virtual-memory", "--history"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(Rptinst(option + "='" + longest + "x'" + f), 2);
    EXPECT_NE(err.find(option + ": a HOST.INI line of "), std::string::npos) << err;
    EXPECT_NE(err.find(" characters; 1024 at most\n"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(folder));
  }
  EXPECT_EQ(Rptinst("--drive='C:=" + std::string(kMaxHostIniLine, 'd') + "'" + f), 2);
  EXPECT_TRUE(fs::is_empty(folder));
  ASSERT_EQ(Rptinst("--com1='" + longest + "'" + f), 0) << err;
  HostConfig host;
  LoadHostConfig(host, folder + "/HOST.INI");
  EXPECT_EQ(host.com[0], longest);
  EXPECT_TRUE(host.notices.empty());
}

// SIGTERM and SIGHUP while a file is being written: the exit guard removes
// the temporary, as it does for the other programs. The signal goes the
// moment a temporary appears, with rptinst held still until it is there.
TEST_F(RptinstTest, ASignalWhileWritingLeavesNoTemporary) {
  const std::string help = dir + "/ZN4HELP.DTA";
  std::ofstream(help) << std::string(1 << 20, 'h');
  int caught = 0;
  for (int round = 0; round < 200 && caught < 6; ++round) {
    const int sig = round % 2 == 0 ? SIGTERM : SIGHUP;
    fs::remove_all(folder);
    fs::create_directory(folder);
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    pid_t pid = fork();
    if (pid == 0) {
      const std::string help_option = "--help-file=" + help;
      execl(tool.c_str(), "rptinst", help_option.c_str(), folder.c_str(), nullptr);
      _exit(127);
    }
    bool stopped = false;
    pollfd pfd{watch, POLLIN, 0};
    while (!stopped && poll(&pfd, 1, 5000) == 1) {
      alignas(inotify_event) char buf[4096];
      ssize_t n = read(watch, buf, sizeof buf);
      for (ssize_t at = 0; at < n;) {
        auto* e = reinterpret_cast<inotify_event*>(buf + at);
        if (!stopped && e->len > 0 && std::string(e->name).find(".tmp-") != std::string::npos) {
          kill(pid, SIGSTOP);
          stopped = true;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    close(watch);
    int status = 0;
    waitpid(pid, &status, stopped ? WUNTRACED : 0);
    if (stopped && WIFSTOPPED(status)) {
      const bool mid_write = !Temporaries(folder).empty();
      caught += mid_write ? 1 : 0;
      kill(pid, sig);
      kill(pid, SIGCONT);
      waitpid(pid, &status, 0);
      if (mid_write) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "the signal ends it";
      }
    }
    EXPECT_TRUE(Temporaries(folder).empty()) << "round " << round << ", signal " << sig;
  }
  EXPECT_GE(caught, 6) << "a temporary was seen when the signal came";
}

}  // namespace
