// rptprog in a pseudo-terminal: how long until its main menu is on the
// screen, how much CPU it uses waiting at the exit prompt, and how many bytes
// of terminal output one changed message costs. Prints figures and targets;
// a benchmark, never a test, so it ends with status 0 whatever it measured.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/rptprog_session.h"

namespace {

constexpr int kStartRuns = 11;
constexpr int kIdleSeconds = 10;
constexpr double kStartTargetMs = 50;
constexpr double kIdleTargetPercent = 1;
constexpr size_t kChangeTargetBytes = 200;
constexpr int kEscRuns = 5;
constexpr int kEscTargetMs = 25;

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// utime + stime from /proc/<pid>/stat, in clock ticks; -1 when unreadable.
long long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t paren = stat.rfind(')');
  if (paren == std::string::npos) return -1;
  std::istringstream fields(stat.substr(paren + 2));
  std::string f;
  long long utime = -1;
  long long stime = -1;
  // After the command name: field 3 (state) onwards; utime is 14, stime 15.
  for (int i = 3; i <= 15 && (fields >> f); ++i) {
    if (i == 14) utime = std::stoll(f);
    if (i == 15) stime = std::stoll(f);
  }
  return utime < 0 || stime < 0 ? -1 : utime + stime;
}

// Time on a CPU in nanoseconds from /proc/<pid>/schedstat, finer than ticks.
long long CpuNanos(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  if (!(in >> ns)) return -1;
  return ns;
}

void EndProgram(PtyTerminal& t) {
  t.Signal(SIGTERM);
  t.WaitExit(kScreenTimeoutMs);
}

// Starts rptprog in dir and waits for its main menu; says so when it does
// not come.
bool StartAtMainMenu(PtyTerminal& t, const TempDir& dir, const char* what) {
  if (t.Start(RptprogPath(), dir.path(), {"LC_ALL=C.UTF-8"}) &&
      t.WaitUntil([&] { return MainMenuShown(t); }, kScreenTimeoutMs)) {
    return true;
  }
  std::printf("  %s: the main menu did not appear\n", what);
  return false;
}

void StartUpTime() {
  std::vector<double> ms;
  for (int run = 0; run < kStartRuns; ++run) {
    TempDir dir;
    PtyTerminal t(80, 25);
    double t0 = NowMs();
    if (!t.Start(RptprogPath(), dir.path(), {"LC_ALL=C.UTF-8"})) break;
    if (!t.WaitUntil([&] { return MainMenuShown(t); }, kScreenTimeoutMs)) {
      std::printf("  start-up: the main menu did not appear within %d ms\n", kScreenTimeoutMs);
      EndProgram(t);
      return;
    }
    ms.push_back(NowMs() - t0);
    EndProgram(t);
  }
  if (ms.empty()) {
    std::printf("  start-up: %s could not be started\n", RptprogPath().c_str());
    return;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("  start-up to main menu on screen: median %.1f ms (min %.1f, max %.1f, %zu runs)"
              "; target under %.0f ms: %s\n",
              ms[ms.size() / 2], ms.front(), ms.back(), ms.size(), kStartTargetMs,
              ms[ms.size() / 2] < kStartTargetMs ? "met" : "MISSED");
}

void IdleAtExitPrompt() {
  TempDir dir;
  PtyTerminal t(80, 25);
  if (!StartAtMainMenu(t, dir, "idle")) return;
  t.PressFunctionKey(10);
  if (!t.WaitUntil([&] { return ExitPromptShown(t); }, kScreenTimeoutMs)) {
    std::printf("  idle: the exit prompt did not appear\n");
    EndProgram(t);
    return;
  }
  long long ticks0 = CpuTicks(t.pid());
  long long ns0 = CpuNanos(t.pid());
  double t0 = NowMs();
  size_t bytes0 = t.bytes_received();
  t.ReadFor(kIdleSeconds * 1000);
  double wall_s = (NowMs() - t0) / 1000.0;
  long long ticks1 = CpuTicks(t.pid());
  long long ns1 = CpuNanos(t.pid());
  size_t bytes = t.bytes_received() - bytes0;
  EndProgram(t);
  if (ticks0 < 0 || ticks1 < 0) {
    std::printf("  idle: /proc/<pid>/stat could not be read\n");
    return;
  }
  double tick_s = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  double cpu_s = static_cast<double>(ticks1 - ticks0) * tick_s;
  double percent = 100.0 * cpu_s / wall_s;
  std::printf("  CPU waiting %.1f s at the exit prompt: %.2f%% of one core (%lld ticks of %.0f ms"
              ", utime+stime); target under %.0f%%: %s\n",
              wall_s, percent, ticks1 - ticks0, tick_s * 1000, kIdleTargetPercent,
              percent < kIdleTargetPercent ? "met" : "MISSED");
  if (ns0 >= 0 && ns1 >= 0) {
    std::printf("    finer, from schedstat: %.3f ms on a CPU, %.3f%%; %zu bytes of output"
                " meanwhile\n",
                static_cast<double>(ns1 - ns0) / 1e6,
                100.0 * static_cast<double>(ns1 - ns0) / 1e9 / wall_s, bytes);
  }
}

// Esc has no sequence of its own: the terminal waits a moment for more
// bytes before it counts as the key. At the exit prompt, Esc cancels.
void EscLatency() {
  TempDir dir;
  PtyTerminal t(80, 25);
  if (!StartAtMainMenu(t, dir, "Esc")) return;
  std::vector<double> ms;
  for (int i = 0; i < kEscRuns; ++i) {
    t.PressFunctionKey(10);
    if (!t.WaitUntil([&] { return ExitPromptShown(t); }, kScreenTimeoutMs)) break;
    t.ReadFor(300);  // the prompt's beep is over
    double t0 = NowMs();
    t.PressKey(VTERM_KEY_ESCAPE);
    if (!t.WaitUntil([&] { return !ExitPromptShown(t); }, kScreenTimeoutMs)) break;
    ms.push_back(NowMs() - t0);
    t.WaitUntil([&] { return MainMenuShown(t); }, kScreenTimeoutMs);
  }
  EndProgram(t);
  if (ms.empty()) {
    std::printf("  Esc: the exit prompt did not go\n");
    return;
  }
  std::sort(ms.begin(), ms.end());
  std::printf("  Esc key to prompt cancelled: median %.1f ms (min %.1f, max %.1f, %zu runs)"
              "; target about %d ms\n",
              ms[ms.size() / 2], ms.front(), ms.back(), ms.size(), kEscTargetMs);
}

// One refused key's message on the main menu.
void OutputForOneMessage() {
  TempDir dir;
  PtyTerminal t(80, 25);
  if (!StartAtMainMenu(t, dir, "output")) return;
  size_t menu_bytes = t.bytes_received();
  t.ReadFor(300);  // anything still on its way
  size_t before = t.bytes_received();
  t.PressFunctionKey(5);
  bool shown = t.WaitUntil(
      [&] { return t.Text(44, 5, 36) == "     Invalid Key Pressed !          "; },
      kScreenTimeoutMs);
  t.ReadFor(300);
  size_t bytes = t.bytes_received() - before;
  EndProgram(t);
  if (!shown) {
    std::printf("  output: the message did not appear\n");
    return;
  }
  std::printf("  terminal output: whole main menu %zu bytes; one 36-character message (F5)"
              " %zu bytes"
              " (target for one changed value: under %zu bytes: %s)\n",
              menu_bytes, bytes, kChangeTargetBytes, bytes < kChangeTargetBytes ? "met" : "MISSED");
}

// One changed value in the editor: Up on the Global page's first field turns
// "VHF" into "UHF" and redraws that value highlighted.
void OutputForOneValueChange() {
  TempDir dir;
  PtyTerminal t(80, 25);
  if (!StartAtMainMenu(t, dir, "output")) return;
  t.PressFunctionKey(2);
  t.WaitUntil([&] { return t.Text(3, 4, 23) == "Change/Create/View Menu"; }, kScreenTimeoutMs);
  t.PressFunctionKey(2);
  bool page = t.WaitUntil([&] { return t.Text(31, 11, 3) == "VHF"; }, kScreenTimeoutMs);
  t.ReadFor(300);
  size_t before = t.bytes_received();
  t.PressKey(VTERM_KEY_UP);
  bool shown = page && t.WaitUntil([&] { return t.Text(31, 11, 3) == "UHF"; }, kScreenTimeoutMs);
  t.ReadFor(300);
  size_t bytes = t.bytes_received() - before;
  EndProgram(t);
  if (!shown) {
    std::printf("  output: the editor's value did not change\n");
    return;
  }
  std::printf("  terminal output for one value change in the editor (VHF to UHF): %zu bytes"
              " (target under %zu bytes: %s)\n",
              bytes, kChangeTargetBytes, bytes < kChangeTargetBytes ? "met" : "MISSED");
}

}  // namespace

int main() {
  std::printf("rptprog start-up and idle (%s)\n", RptprogPath().c_str());
  std::fflush(stdout);
  StartUpTime();
  std::fflush(stdout);
  OutputForOneMessage();
  std::fflush(stdout);
  OutputForOneValueChange();
  std::fflush(stdout);
  EscLatency();
  std::fflush(stdout);
  IdleAtExitPrompt();
  return 0;
}
