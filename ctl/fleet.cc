#include "ctl/fleet.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ctl/ctl_bus.h"
#include "ctl/ctl_files.h"
#include "ctl/ctl_json.h"
#include "ctl/ctl_program.h"
#include "ctl/ctl_serve.h"
#include "ctl/ctl_setup.h"
#include "ctl/ctl_verbs.h"
#include "ctl/fleet_events.h"
#include "ctl/fleet_plan.h"
#include "ctl/fleet_units.h"
#include "ctl/fleet_view.h"
#include "serial/serial_port.h"

namespace {

// Every Ctrl+C while the units run; each is handed on to them.
volatile std::sig_atomic_t g_interrupts = 0;
void OnFleetInterrupt(int) { g_interrupts = g_interrupts + 1; }

struct Fleet {
  Ctl& ctl;
  int (*verb)(Ctl&);
  std::vector<UnitRun> units{};
  FleetView view{};
  std::string files_name{};  // the names as given, for the question
  bool asking = false;       // program: the previews and the question are still to come
  int forwarded = 0;         // Ctrl+C handed on so far
  sigset_t wait_mask{};      // the signals let through while waiting
  struct sigaction unit_action {};  // how the program takes Ctrl+C, for each unit
};

// A unit's run, in its own process: the single-device verb, its messages
// and progress sent to the fleet instead of printed.
int RunUnit(Fleet& f, UnitRun& u, int events, int answers) {
  Ctl& ctl = f.ctl;
  // Ctrl+C reaches it through the fleet only, once for each time pressed,
  // and is taken as rptctl takes it alone.
  ::setpgid(0, 0);
  sigaction(SIGINT, &f.unit_action, nullptr);
  sigprocmask(SIG_SETMASK, &f.wait_mask, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  ctl.io.fleet_events = events;
  ctl.io.in = ::fdopen(answers, "r");
  ctl.io.input_is_terminal = true;  // the fleet asks, and sends the answer
  if (std::FILE* null = std::fopen("/dev/null", "w"); null != nullptr) {
    ctl.io.out = null;
    ctl.io.err = null;
  }
  ctl.io.error_is_terminal = false;
  if (u.loaded) ctl.io.preloaded = &u.codeplug;
  if (ctl.io.link != nullptr) {
    // The connection is the fleet's alone: the unit keeps what its
    // messages say of it, and sends the rest through the fleet.
    static ServeLink unit_link;
    unit_link.host = ctl.io.link->host;
    unit_link.words = ctl.io.link->words;
    unit_link.interrupted = ctl.io.interrupted;
    unit_link.closed = true;
    ctl.io.link = &unit_link;
  }
  ctl.opt.device = u.unit.device;
  ctl.opt.devices.clear();
  ctl.opt.devices_file.clear();
  ctl.opt.files = u.files;
  ctl.opt.output = u.output;
  ctl.host.trace_file = u.trace;
  if (ctl.opt.verb == "program" && !ctl.opt.dry_run) ctl.opt.yes = false;
  Clock& clock = *ctl.io.clock;
  const uint64_t start = clock.NowMicros();
  int status = f.verb(ctl);
  std::string adapter;
  if (ctl.outcome.line_set_up && SerialPortInUse(ctl.platform, ctl.outcome.port))
    adapter = SerialBackendOf(ctl.platform, ctl.outcome.port).AdapterName();
  status = FinishCtl(ctl, status);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f",
                static_cast<double>(clock.NowMicros() - start - ctl.outcome.asked_us) / 1e6);
  SendFleetEvent(
      ctl, FleetEventKind::kEnd,
      {std::to_string(status), adapter, ctl.outcome.version, ctl.outcome.verify, seconds});
  return status;
}

void StartUnit(Fleet& f, size_t i) {
  UnitRun& u = f.units[i];
  int events[2] = {-1, -1};
  int answers[2] = {-1, -1};
  pid_t pid = -1;
  if (::pipe2(events, O_CLOEXEC) == 0 && ::pipe2(answers, O_CLOEXEC) == 0) pid = ::fork();
  if (pid == 0) {
    ::close(events[0]);
    ::close(answers[1]);
    for (size_t j = 0; j < i; ++j) {
      ::close(f.units[j].events);
      ::close(f.units[j].answers);
    }
    ::_exit(RunUnit(f, u, events[1], answers[0]));
  }
  const int error = errno;
  ::close(events[1]);
  ::close(answers[0]);
  if (pid < 0) {
    ::close(events[0]);
    ::close(answers[1]);
    u.ended = true;
    u.status = kExitUsage;
    ShowUnitMessage(f.ctl, f.view, f.units, i,
                    std::string("rptctl: could not be started: ") + std::strerror(error));
    return;
  }
  u.pid = pid;
  u.events = events[0];
  u.answers = answers[1];
}

int Number(const std::string& s) { return std::atoi(s.c_str()); }

// A unit's history record, over the connection of a served run.
void ForwardRecord(Fleet& f, const FleetEvent& e) {
  if (f.ctl.io.link == nullptr || e.fields.size() != 4) return;
  HistoryEntry entry;
  if (!ParseHistoryIndexLine(e.fields[2], entry)) return;
  std::optional<HistoryKind> kind;
  HistoryKind k{};
  if (RecordKindOf(static_cast<uint8_t>(Number(e.fields[0])), k)) kind = k;
  ArchiveBytes bytes{};
  const bool archive = e.fields[3].size() == bytes.size();
  if (archive) std::copy(e.fields[3].begin(), e.fields[3].end(), bytes.begin());
  ServeRecord(*f.ctl.io.link, kind, e.fields[1], entry, archive ? &bytes : nullptr);
}

// A unit's output, written as the run would write it; the answer goes back.
void SaveForUnit(Fleet& f, size_t i, const FleetEvent& e) {
  Ctl& ctl = f.ctl;
  std::string why;
  std::string unlisted;
  bool written = false;
  if (e.fields.size() == 3) {
    const std::string& name = e.fields[0];
    const auto* data = reinterpret_cast<const uint8_t*>(e.fields[2].data());
    written = WriteOutputFile(ctl.files, CommandLineFiles(ctl), name,
                              std::span<const uint8_t>(data, e.fields[2].size()), why);
    if (written && CodeplugFileKindOf(name) == CodeplugFileKind::kArchive)
      unlisted = ArchiveListingWarning(CommandLineFiles(ctl), e.fields[1], name);
  }
  const std::string answer =
      EncodeFleetEvent({FleetEventKind::kSave, {written ? "1" : "0", written ? unlisted : why}});
  if (::write(f.units[i].answers, answer.data(), answer.size()) < 0) {
    // The unit is gone; its end says so.
  }
}

void Apply(Fleet& f, size_t i, const FleetEvent& e) {
  UnitRun& u = f.units[i];
  auto field = [&e](size_t k) { return k < e.fields.size() ? e.fields[k] : std::string(); };
  switch (e.kind) {
    case FleetEventKind::kPass:
      u.pass = field(0);
      u.block = 0;
      u.wrote = u.wrote || field(1) == "writes";
      break;
    case FleetEventKind::kBlock:
      u.pass = field(0);
      u.block = Number(field(1));
      u.blocks = Number(field(2));
      u.left = field(3);
      break;
    case FleetEventKind::kStep:
      u.step = field(0);
      u.pass.clear();
      break;
    case FleetEventKind::kAsk:
      u.asked = true;
      break;
    case FleetEventKind::kSay:
      return ShowUnitMessage(f.ctl, f.view, f.units, i, field(0));
    case FleetEventKind::kCommand:
      u.restore = field(1);
      return ShowUnitCommand(f.ctl, f.view, f.units, field(0), field(1));
    case FleetEventKind::kPrint:
      u.answer.push_back(u.unit.word + ": " + field(0));
      return;
    case FleetEventKind::kJson:
      u.json = field(0);
      return;
    case FleetEventKind::kChanges:
      u.previewed = true;
      u.changes = Number(field(0));
      u.preview.assign(e.fields.begin() + std::min<size_t>(1, e.fields.size()), e.fields.end());
      return;
    case FleetEventKind::kKept:
      u.before = field(0);
      u.before_path = field(1);
      return;
    case FleetEventKind::kRecord:
      return ForwardRecord(f, e);
    case FleetEventKind::kPutBack:
      u.restore = field(0);
      if (f.ctl.io.link != nullptr) ServePutBack(*f.ctl.io.link, field(0));
      return;
    case FleetEventKind::kSave:
      return SaveForUnit(f, i, e);
    case FleetEventKind::kEnd:
      u.told_end = true;
      u.adapter = field(1);
      u.version = field(2);
      u.verify = field(3);
      u.seconds = field(4);
      return;
  }
  ShowUnitEvent(f.ctl, f.view, f.units, i, e);
}

void EndUnit(Fleet& f, size_t i) {
  UnitRun& u = f.units[i];
  ::close(u.events);
  ::close(u.answers);
  u.events = u.answers = -1;
  int status = 0;
  while (::waitpid(u.pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The process's own end is the unit's status, also when it was ended at
  // once (a second Ctrl+C) before it could tell.
  u.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Ended at once by our own SIGTERM for the second Ctrl+C: interrupted.
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM && f.forwarded >= 2)
    u.status = kExitInterrupted;
  u.ended = true;
  if (!f.ctl.opt.json) ShowAnswerLines(f.ctl, f.view, f.units, u.answer);
  ShowUnitEvent(f.ctl, f.view, f.units, i, {FleetEventKind::kEnd, {}});
}

void ReadEvents(Fleet& f, size_t i) {
  UnitRun& u = f.units[i];
  char buf[8192];
  const ssize_t n = ::read(u.events, buf, sizeof buf);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) return EndUnit(f, i);
  u.pending.append(buf, static_cast<size_t>(n));
  for (size_t at; (at = u.pending.find('\n')) != std::string::npos;) {
    FleetEvent e;
    const bool ok = DecodeFleetEvent(std::string_view(u.pending).substr(0, at), e);
    u.pending.erase(0, at + 1);
    if (ok) Apply(f, i, e);
  }
}

// The first Ctrl+C goes on as SIGINT, so each unit stops after its block.
// The second goes on as SIGTERM, which the unit's exit guard takes as an end
// at once: two SIGINTs sent before a busy unit runs would reach it as one,
// and it would carry on to its block's end. Later ones add nothing.
void ForwardInterrupts(Fleet& f) {
  while (f.forwarded < g_interrupts) {
    ++f.forwarded;
    if (f.forwarded > 2) continue;
    bool running = false;
    for (const UnitRun& u : f.units) {
      if (u.ended || u.pid <= 0) continue;
      ::kill(u.pid, f.forwarded == 1 ? SIGINT : SIGTERM);
      running = true;
    }
    if (!running) continue;
    ShowFleetMessage(f.ctl, f.view, f.units,
                     f.forwarded == 1
                         ? "rptctl: stopping every unit after its block (Ctrl+C again: at once)"
                         : "rptctl: stopping every unit at once");
  }
}

// Once every unit has read its repeater (or ended): the changes, and one
// question for all that wait for it.
void AskTheFleet(Fleet& f) {
  Ctl& ctl = f.ctl;
  f.asking = false;
  std::vector<const UnitRun*> waiting;
  for (const UnitRun& u : f.units) {
    if (u.asked && !u.ended) waiting.push_back(&u);
  }
  HideProgress(ctl, f.view);
  ShowAnswerLines(ctl, f.view, f.units, FleetPreviewLines(f.units, f.files_name));
  if (waiting.empty()) return DrawProgress(ctl, f.view, f.units);
  bool yes = ctl.opt.yes;
  if (!yes) {
    std::string question =
        "Program " + f.files_name + " into the repeaters on " + UnitWords(waiting, 4);
    if (waiting.size() < f.units.size())
      question += " (" + std::to_string(waiting.size()) + " of " + std::to_string(f.units.size()) +
                  " units)";
    bool interrupted = false;
    sigprocmask(SIG_SETMASK, &f.wait_mask, nullptr);
    yes = Confirmed(ctl, question + "?", interrupted);
    sigset_t intr;
    sigemptyset(&intr);
    sigaddset(&intr, SIGINT);
    sigprocmask(SIG_BLOCK, &intr, nullptr);
  }
  ForwardInterrupts(f);
  for (UnitRun& u : f.units) {
    if (!u.asked || u.ended) continue;
    // After Ctrl+C the units hear it themselves; the answer is no answer.
    if (f.forwarded > 0 || ::write(u.answers, yes ? "y\n" : "n\n", 2) != 2) {
      ::close(u.answers);
      u.answers = -1;
    }
    u.asked = false;  // answered
  }
  DrawProgress(ctl, f.view, f.units);
}

bool Served(const Fleet& f) { return f.ctl.io.link != nullptr; }

void WaitForUnits(Fleet& f) {
  for (;;) {
    ForwardInterrupts(f);
    const bool all_there = std::all_of(f.units.begin(), f.units.end(),
                                       [](const UnitRun& u) { return u.ended || u.asked; });
    if (f.asking && all_there) AskTheFleet(f);
    std::vector<pollfd> fds;
    std::vector<size_t> which;
    for (size_t i = 0; i < f.units.size(); ++i) {
      if (f.units[i].events < 0) continue;
      fds.push_back({f.units[i].events, POLLIN, 0});
      which.push_back(i);
    }
    if (fds.empty()) return;
    // Served to a far rptctl, its Ctrl+C (or the connection gone) comes
    // as the run's own flag, set by the connection's reader.
    const timespec look{0, 200 * 1000 * 1000};
    const int ready = ::ppoll(fds.data(), fds.size(), Served(f) ? &look : nullptr, &f.wait_mask);
    if (Served(f) && Interrupted(f.ctl) && g_interrupts == 0) g_interrupts = 1;
    if (ready <= 0) continue;
    for (size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents != 0) ReadEvents(f, which[k]);
    }
  }
}

Json UnitsJson(const Fleet& f) {
  Json units = Json::array();
  for (const UnitRun& u : f.units) {
    Json answer = u.json.empty() ? Json(nullptr) : Json::parse(u.json, nullptr, false);
    if (answer.is_discarded()) answer = nullptr;
    units.push_back(
        {{"n", u.unit.n},
         {"device", u.unit.device},
         {"adapter", TextOrNull(u.adapter)},
         {"controller_version", TextOrNull(u.version)},
         {"result", UnitResultText(u, f.view.dry_run)},
         {"status", u.status},
         {"seconds", u.seconds.empty() ? Json(nullptr) : Json(std::atof(u.seconds.c_str()))},
         {"verify", TextOrNull(u.verify)},
         {"answer", answer}});
  }
  return {{"units", units}};
}

// The table (or the JSON document), after Ctrl+C which units were done,
// and the line that puts back each unit that may hold a part; the status.
int FinishFleet(Fleet& f) {
  Ctl& ctl = f.ctl;
  if (ctl.opt.json) {
    PrintJson(ctl, UnitsJson(f));
  } else {
    for (const std::string& line : FleetTableLines(f.units, f.view.dry_run)) CtlPrint(ctl, line);
  }
  std::fflush(ctl.io.out);
  if (f.forwarded > 0) CtlSay(ctl, "rptctl: " + FleetStopText(f.units));
  int status = kExitOk;
  for (const UnitRun& u : f.units) {
    status = std::max(status, u.status);
    std::string restore = u.restore;
    // A unit ended at once (a second Ctrl+C) said nothing more; its copy is known.
    const bool served = ctl.io.link != nullptr;
    if (restore.empty() && u.wrote && u.status != kExitOk && !u.before.empty()) {
      CtlOptions unit_options = ctl.opt;
      unit_options.device = u.unit.device;
      restore = served ? u.before_path : RestoreCommand(unit_options, u.before);
    }
    if (restore.empty()) continue;
    CtlSay(ctl, "  to put back what " + u.unit.word + " held:");
    // Served, the command is the near side's to print.
    if (served) {
      ServePutBack(*ctl.io.link, restore);
    } else {
      CtlSayCommand(ctl, "    ", restore);
    }
  }
  return status;
}

}  // namespace

int RunFleet(Ctl& ctl, int (*verb)(Ctl&)) {
  std::vector<FleetUnit> list;
  if (!FleetUnits(ctl, list)) return kExitUsage;
  Fleet f{ctl, verb};
  if (!PlanUnits(f.ctl, list, f.units)) return kExitUsage;
  f.files_name = FilesName(ctl.opt.files);
  f.asking = ctl.opt.verb == "program";
  if (Interrupted(ctl)) return CtlFail(ctl, kExitInterrupted, "interrupted: nothing was started");
  BeginFleetView(ctl, f.view, f.units);
  std::fflush(ctl.io.out);
  std::fflush(ctl.io.err);

  // Ctrl+C is counted here from now on, and let through only while
  // waiting, so that none is missed between a look and the wait; each unit
  // starts with the program's own handling of it.
  g_interrupts = 0;
  struct sigaction sa {};
  sa.sa_handler = OnFleetInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, &f.unit_action);
  sigset_t intr;
  sigemptyset(&intr);
  sigaddset(&intr, SIGINT);
  sigprocmask(SIG_BLOCK, &intr, &f.wait_mask);
  for (size_t i = 0; i < f.units.size(); ++i) StartUnit(f, i);
  DrawProgress(ctl, f.view, f.units);
  WaitForUnits(f);
  sigprocmask(SIG_SETMASK, &f.wait_mask, nullptr);
  sigaction(SIGINT, &f.unit_action, nullptr);
  return FinishFleet(f);
}
