// rptctl --remote over a real ssh: Debian's sshd, started by this test on
// 127.0.0.1 with a host key, a configuration and a free port of its own,
// taking only a key the test makes, and the ssh client with a configuration
// and known hosts of its own (nothing of the machine's ssh set-up is read
// or changed). It reads and programs a virtual repeater "on the remote".
//
// Where sshd cannot be started the test says why and is skipped.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/remote_fixture.h"
#include "tests/harness/line_width.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";
// sshd's folder for its unprivileged part, which its service makes at start.
constexpr const char* kPrivilegeFolder = "/run/sshd";
constexpr int kStartMs = 10000;

bool Runs(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A port nobody listens on now.
int FreePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

bool Answers(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// A folder no one but its owner may write, on a path sshd's StrictModes
// accepts for an authorized keys file: no folder above it that others may
// write in. Empty with why set when there is none.
std::string SafeFolder(std::string& why) {
  const std::string base = BuildDir() + "/tests";
  for (fs::path p = fs::absolute(base); ; p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      why = p.string() + " may be written by others, which sshd's StrictModes refuses";
      return {};
    }
    if (p == p.parent_path()) break;
  }
  std::string pattern = base + "/ssh-e2e.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    why = "cannot make a folder in " + base;
    return {};
  }
  return pattern;
}

class SshE2e : public RemoteFixture {
 protected:
  void TearDown() override {
    if (sshd_ > 0) {
      ::kill(sshd_, SIGTERM);
      ::waitpid(sshd_, nullptr, 0);
    }
    if (made_privilege_folder_) ::rmdir(kPrivilegeFolder);
    if (!ssh_dir_.empty()) fs::remove_all(ssh_dir_);
  }

  // Starts sshd; empty, or why it could not be.
  std::string StartSshd() {
    if (::access(kSshd, X_OK) != 0)
      return std::string(kSshd) + " cannot be run: is openssh-server installed?";
    if (!Runs("command -v ssh") || !Runs("command -v ssh-keygen"))
      return "ssh or ssh-keygen is missing (openssh-client)";
    std::string why;
    ssh_dir_ = SafeFolder(why);
    if (ssh_dir_.empty()) return why;
    const std::string d = ssh_dir_;
    if (!Runs("ssh-keygen -q -t ed25519 -N '' -C rptctl-test-host -f '" + d + "/host_key'") ||
        !Runs("ssh-keygen -q -t ed25519 -N '' -C rptctl-test-client -f '" + d + "/client_key'"))
      return "ssh-keygen could not make the keys";
    const passwd* me = ::getpwuid(::getuid());
    if (me == nullptr) return "this user has no name";
    port_ = FreePort();
    // The key may run a command and nothing else: no terminal, no forwarding.
    WriteWholeFile(d + "/authorized_keys", "restrict " + SlurpFile(d + "/client_key.pub"));
    ::chmod((d + "/authorized_keys").c_str(), 0600);
    WriteWholeFile(d + "/sshd_config",
                   "ListenAddress 127.0.0.1:" + std::to_string(port_) + "\nHostKey " + d +
                       "/host_key\nAuthorizedKeysFile " + d + "/authorized_keys\n"
                       "PubkeyAuthentication yes\nPasswordAuthentication no\n"
                       "KbdInteractiveAuthentication no\nUsePAM no\nStrictModes yes\n"
                       "PermitRootLogin prohibit-password\nAllowUsers " + me->pw_name +
                       "\nPidFile " + d + "/sshd.pid\nLogLevel INFO\n");
    WriteWholeFile(d + "/known_hosts",
                   "[127.0.0.1]:" + std::to_string(port_) + " " + SlurpFile(d + "/host_key.pub"));
    WriteWholeFile(d + "/ssh_config",
                   "Host *\n  Port " + std::to_string(port_) + "\n  User " + me->pw_name +
                       "\n  IdentityFile " + d + "/client_key\n  IdentitiesOnly yes\n"
                       "  UserKnownHostsFile " + d + "/known_hosts\n"
                       "  GlobalKnownHostsFile /dev/null\n  StrictHostKeyChecking yes\n"
                       "  BatchMode yes\n  PasswordAuthentication no\n  ControlMaster no\n"
                       "  ControlPath none\n  UpdateHostKeys no\n  LogLevel ERROR\n");
    if (::getuid() == 0 && ::access(kPrivilegeFolder, F_OK) != 0) {
      if (::mkdir(kPrivilegeFolder, 0755) != 0)
        return std::string("cannot make sshd's folder ") + kPrivilegeFolder;
      made_privilege_folder_ = true;
    }
    sshd_ = ::fork();
    if (sshd_ == 0) {
      const int sshd_log = ::open((d + "/sshd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(sshd_log, STDERR_FILENO);
      ::execl(kSshd, kSshd, "-D", "-e", "-f", (d + "/sshd_config").c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int waited = 0; waited < kStartMs; waited += 20) {
      if (Answers(port_)) return {};
      if (::waitpid(sshd_, nullptr, WNOHANG) == sshd_) {
        sshd_ = -1;
        return "sshd ended at once: " + SlurpFile(d + "/sshd.log");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "sshd did not listen within 10 s: " + SlurpFile(d + "/sshd.log");
  }

  std::vector<std::string> OverSsh(const std::vector<std::string>& args) {
    std::vector<std::string> words = {Rptctl(), "-C", near, "--remote", "127.0.0.1:" + far,
                                      "--rsh", "ssh -F " + ssh_dir_ + "/ssh_config",
                                      "--remote-rptctl", Rptctl()};
    words.insert(words.end(), args.begin(), args.end());
    return words;
  }

  std::string ssh_dir_;
  pid_t sshd_ = -1;
  int port_ = -1;
  bool made_privilege_folder_ = false;
};

TEST_F(SshE2e, AVirtualRepeaterOnTheRemoteIsReadAndProgrammedThroughSsh) {
  const std::string why = StartSshd();
  if (!why.empty()) GTEST_SKIP() << "sshd could not be started: " << why;
  FarRepeater(1);
  last = Launch(OverSsh({"read", "-o", "R.UDT"}));
  ASSERT_EQ(last.code, 0) << last.err << SlurpFile(ssh_dir_ + "/sshd.log");
  EXPECT_EQ(SlurpFile(near + "/R.UDT").substr(0, FarCodeplug().size()), FarCodeplug());
  EXPECT_NE(SlurpFile(ssh_dir_ + "/sshd.log").find("Accepted publickey for "), std::string::npos);

  ASSERT_EQ(Launch({Rptctl(), "-C", near, "export", "R.UDT", "-o", "S.toml"}).code, 0);
  std::string text = SlurpFile(near + "/S.toml");
  const size_t at = text.find("name = \"RPT 1\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 14, "name = \"SITE A\"");
  WriteWholeFile(near + "/S.toml", text);
  last = Launch(OverSsh({"program", "--yes", "S.toml"}));
  ASSERT_EQ(last.code, 0) << last.err;
  EXPECT_NE(Unwrapped(last.err).find("programmed and verified: the repeater holds S.toml"),
            std::string::npos);
  EXPECT_NE(FarCodeplug().find("SITE A"), std::string::npos);
  const std::vector<std::string> lines = IndexLines(near);
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& l : lines) EXPECT_NE(l.find("\t127.0.0.1\trptctl\t"), std::string::npos);
  EXPECT_NE(lines[1].find("-127.0.0.1-before.UDT"), std::string::npos) << lines[1];
  EXPECT_TRUE(StrayFarFiles().empty()) << testing::PrintToString(StrayFarFiles());
  ExpectLinesFit(last.err, "the run's messages");
}

}  // namespace
