#include "tests/e2e/remote_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "codeplug/codeplug_image.h"
#include "protocol/bus_protocol.h"
#include "repeater/repeater_memory.h"

namespace fs = std::filesystem;

std::string SlurpFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> FilesUnder(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_directory()) out.push_back(fs::relative(e.path(), dir).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

Launched Launch(const std::vector<std::string>& argv, const std::string& input,
                const std::string& cue) {
  char input_name[] = "/tmp/rptctl-input.XXXXXX";
  const int input_fd = ::mkstemp(input_name);
  WriteWholeFile(input_name, input);
  char out_name[] = "/tmp/rptctl-output.XXXXXX";
  const int out_fd = ::mkstemp(out_name);
  int err_pipe[2];
  EXPECT_EQ(::pipe(err_pipe), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setpgid(0, 0);
    ::dup2(input_fd, STDIN_FILENO);
    ::dup2(out_fd, STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    ::close(err_pipe[0]);
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  ::close(err_pipe[1]);
  Launched l;
  char buf[4096];
  for (ssize_t n; (n = ::read(err_pipe[0], buf, sizeof buf)) > 0;) {
    l.err.append(buf, static_cast<size_t>(n));
    if (!cue.empty() && !l.cue_seen && l.err.find(cue) != std::string::npos) {
      ::kill(-pid, SIGINT);
      l.cue_seen = true;
    }
  }
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  l.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  l.out = SlurpFile(out_name);
  ::close(input_fd);
  ::close(out_fd);
  ::unlink(input_name);
  ::unlink(out_name);
  return l;
}

RemoteFixture::RemoteFixture()
    : near(temp.path() + "/near"), far(temp.path() + "/far"), log(temp.path() + "/far.log") {
  fs::create_directory(near);
  fs::create_directory(far);
}

void RemoteFixture::FarRepeater(int modes) {
  WriteWholeFile(far + "/HOST.INI", "COM1 = virtual\nVIRTUAL.MEMORY = repeater.mem\n");
  std::vector<uint8_t> m = FactoryRepeaterMemory();
  CodeplugImage im;
  std::copy_n(m.begin() + kCodeplugBusAddress, kImageSize, im.bytes.begin());
  im.bytes[kModeCountByte] = static_cast<uint8_t>(modes);
  SetChecksum(im);
  std::copy(im.bytes.begin(), im.bytes.end(), m.begin() + kCodeplugBusAddress);
  WriteWholeFile(far + "/repeater.mem", std::string(m.begin(), m.end()));
}

std::string RemoteFixture::FarCodeplug() const {
  const std::string m = SlurpFile(far + "/repeater.mem");
  const size_t n = static_cast<uint8_t>(m.at(kBlockCountBusAddress));
  return m.substr(kCodeplugBusAddress, (n + 1) * kBlockSize);
}

std::string RemoteFixture::Rsh(const std::string& extra) const {
  std::string rsh = BuildDir() + "/tests/rsh_standin --home " + temp.path() + " --log " + log;
  return extra.empty() ? rsh : rsh + " " + extra;
}

std::vector<std::string> RemoteFixture::Remote(const std::vector<std::string>& args,
                                               const std::string& rsh_extra) const {
  std::vector<std::string> words = {Rptctl(),       "-C",  near, "--remote", "hill3:" + far,
                                    "--rsh",        Rsh(rsh_extra), "--remote-rptctl", Rptctl()};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

Launched RemoteFixture::RunThere(const std::vector<std::string>& args) {
  std::vector<std::string> words = {Rptctl(), "-C", far};
  words.insert(words.end(), args.begin(), args.end());
  return last = Launch(words);
}

std::vector<std::string> RemoteFixture::StrayFarFiles() const {
  std::vector<std::string> out;
  for (const std::string& f : FilesUnder(far)) {
    const bool own = f == "HOST.INI" || f == "repeater.mem" || f == "history/index.tsv" ||
                     (f.rfind("history/", 0) == 0 && f.size() > 4 &&
                      f.compare(f.size() - 4, 4, ".UDT") == 0 && f.find('$') == std::string::npos);
    if (!own) out.push_back(f);
  }
  return out;
}

std::vector<std::string> RemoteFixture::IndexLines(const std::string& folder) {
  std::vector<std::string> out;
  std::istringstream in(SlurpFile(folder + "/history/index.tsv"));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') out.push_back(line);
  }
  return out;
}
