// Stands in for ssh in the tests and benchmarks of rptctl --remote, as
// --rsh names it: rsh_standin [OPTIONS] HOST COMMAND... runs COMMAND (its
// words joined by blanks, as ssh joins them) with /bin/sh -c in a folder of
// its own, in a session of its own as a far computer's process would be, and
// relays its standard input and output, as ssh relays them over the network:
//
//   --home DIR       the far side's home folder (its current directory)
//   --delay-ms N     each chunk arrives N ms after it was sent, either way
//                    (a round trip of 2 N ms), order kept
//   --drop-when TEXT the connection drops once the far side's output holds
//                    TEXT: both ways are closed at once, and the far side
//                    goes on alone (this waits for it, so that a test sees
//                    what it did); the exit status is then 255, as ssh's
//   --log FILE       appends the command line the far shell was given
//
// The exit status is the far command's, as with ssh.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSshFailed = 255;

struct Chunk {
  long long due_ms;
  std::string bytes;
};

long long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    at += static_cast<size_t>(w);
  }
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: rsh_standin [--home DIR] [--delay-ms N] [--drop-when TEXT] [--log FILE] "
               "HOST COMMAND...\n");
  return kSshFailed;
}

}  // namespace

int main(int argc, char** argv) {
  std::string home;
  std::string drop_when;
  std::string log;
  long long delay_ms = 0;
  int i = 1;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    const std::string o = argv[i];
    if (o == "--home") home = argv[i + 1];
    else if (o == "--delay-ms") delay_ms = std::atoll(argv[i + 1]);
    else if (o == "--drop-when") drop_when = argv[i + 1];
    else if (o == "--log") log = argv[i + 1];
    else return Usage();
  }
  if (argc - i < 2) return Usage();
  std::string command;
  for (int k = i + 1; k < argc; ++k) command += (command.empty() ? "" : " ") + std::string(argv[k]);
  if (!log.empty()) std::ofstream(log, std::ios::app) << command << "\n";

  int to_far[2], from_far[2];
  if (::pipe(to_far) != 0 || ::pipe(from_far) != 0) return kSshFailed;
  const pid_t far = ::fork();
  if (far == 0) {
    ::setsid();
    ::dup2(to_far[0], STDIN_FILENO);
    ::dup2(from_far[1], STDOUT_FILENO);
    for (int fd : {to_far[0], to_far[1], from_far[0], from_far[1]}) ::close(fd);
    if (!home.empty() && ::chdir(home.c_str()) != 0) ::_exit(kSshFailed);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(to_far[0]);
  ::close(from_far[1]);
  int far_in = to_far[1];
  int far_out = from_far[0];
  int near_in = STDIN_FILENO;
  bool near_out_open = true;
  std::deque<Chunk> going;   // to the far side
  std::deque<Chunk> coming;  // from it
  std::string seen;          // the far side's output, its last part, for --drop-when
  bool dropped = false;
  bool far_out_ended = false;

  while (!dropped && (!far_out_ended || !coming.empty())) {
    const long long now = NowMs();
    while (!going.empty() && going.front().due_ms <= now && far_in >= 0) {
      if (!WriteAll(far_in, going.front().bytes)) {
        ::close(far_in);
        far_in = -1;
      }
      going.pop_front();
    }
    if (near_in < 0 && going.empty() && far_in >= 0) {
      ::close(far_in);  // the end of the input, passed on
      far_in = -1;
    }
    while (!coming.empty() && coming.front().due_ms <= now) {
      if (near_out_open && !WriteAll(STDOUT_FILENO, coming.front().bytes)) near_out_open = false;
      coming.pop_front();
    }
    if (far_out_ended && coming.empty()) break;
    long long wait = -1;
    if (!going.empty()) wait = going.front().due_ms - now;
    if (!coming.empty() && (wait < 0 || coming.front().due_ms - now < wait))
      wait = coming.front().due_ms - now;
    pollfd fds[2];
    nfds_t n = 0;
    if (near_in >= 0) fds[n++] = {near_in, POLLIN, 0};
    if (!far_out_ended) fds[n++] = {far_out, POLLIN, 0};
    if (::poll(fds, n, wait < 0 ? -1 : static_cast<int>(wait)) < 0 && errno != EINTR) break;
    char buf[65536];
    for (nfds_t k = 0; k < n; ++k) {
      if (fds[k].revents == 0) continue;
      const ssize_t r = ::read(fds[k].fd, buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      if (fds[k].fd == near_in) {
        if (r <= 0) near_in = -1;
        else going.push_back({NowMs() + delay_ms, std::string(buf, static_cast<size_t>(r))});
        continue;
      }
      if (r <= 0) {
        far_out_ended = true;
        continue;
      }
      coming.push_back({NowMs() + delay_ms, std::string(buf, static_cast<size_t>(r))});
      if (drop_when.empty()) continue;
      seen += std::string(buf, static_cast<size_t>(r));
      if (seen.find(drop_when) != std::string::npos) dropped = true;
      if (seen.size() > drop_when.size()) seen.erase(0, seen.size() - drop_when.size());
    }
  }
  if (dropped) {
    // Gone both ways at once: what was on its way is lost.
    ::close(STDOUT_FILENO);
    if (near_in >= 0) ::close(near_in);
    ::close(far_out);
    if (far_in >= 0) ::close(far_in);
  }
  int status = 0;
  ::waitpid(far, &status, 0);
  if (dropped) return kSshFailed;
  return WIFEXITED(status) ? WEXITSTATUS(status) : kSshFailed;
}
