/*
 * Runs one program to its end with files as its standard input and output and a pipe as its
 * standard error. The parent reads only the pipe, so it can answer a cue while the program still
 * runs. The output file is read after waitpid. The helpers around it move whole files as bytes and
 * list a directory tree.
 */
#include "tests/e2e/launch.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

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
  // Directory iteration has no set order; sorted, two listings can be compared.
  std::sort(out.begin(), out.end());
  return out;
}

Launched Launch(const std::vector<std::string>& argv, const std::string& input,
                const std::string& cue) {
  char input_name[] = "/tmp/rptctl-input.XXXXXX";
  const int input_fd = ::mkstemp(input_name);
  // The file is written through a descriptor of its own, so input_fd stays at offset 0 and the
  // child reads from the first byte.
  WriteWholeFile(input_name, input);
  char out_name[] = "/tmp/rptctl-output.XXXXXX";
  const int out_fd = ::mkstemp(out_name);
  int err_pipe[2];
  if (::pipe(err_pipe) != 0) return {};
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
    // Searching all the text so far finds a cue split across two reads; cue_seen keeps it to one
    // signal.
    if (!cue.empty() && !l.cue_seen && l.err.find(cue) != std::string::npos) {
      ::kill(-pid, SIGINT);
      l.cue_seen = true;
    }
  }
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal is told as a shell tells it: SIGINT, number 2, gives 130.
  l.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  l.out = SlurpFile(out_name);
  ::close(input_fd);
  ::close(out_fd);
  ::unlink(input_name);
  ::unlink(out_name);
  return l;
}

