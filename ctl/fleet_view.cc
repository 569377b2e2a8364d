/*
 * Shows a fleet run to the user: progress lines on the error stream, the units' messages and
 * answers above them, and the texts of the preview, the result table and an interruption.
 * BeginFleetView has to come first, since it decides whether lines are redrawn in place and how
 * wide they are. The shared state is FleetView's drawn, the number of progress lines now on the
 * screen, with the cursor on the row below the last. Functions that print a message or an answer
 * hold an Above, which removes those lines and draws them again afterwards. The functions that
 * build texts print nothing and read only the UnitRun records.
 */
#include "ctl/fleet_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/text_wrap.h"
#include "platform/visible_text.h"

namespace {

constexpr size_t kMaxLabel = 20;
// One column short of the full width, so that a full line does not make the terminal wrap.
constexpr size_t kLineColumns = kTerminalColumns - 1;
constexpr std::string_view kProgram = "rptctl: ";

// The width includes the three dots and must be at least 3, or the unsigned subtraction wraps
// around; ProgressLine passes 20 or more.
std::string Cut(std::string text, size_t width) {
  if (text.size() <= width) return text;
  return text.substr(0, width - 3) + "...";
}

// A name too long for its column keeps its end, where devices differ.
std::string CutFront(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  return "..." + text.substr(text.size() - (width - 3));
}

std::string Label(const FleetView& v, const UnitRun& u) {
  std::string w = u.unit.word;
  // The "~" marks a shortened word and takes the last column, so the label stays exactly v.label
  // wide.
  if (w.size() > v.label) w = w.substr(0, v.label - 1) + "~";
  w.resize(v.label, ' ');
  return w;
}

std::string ProgressLine(const FleetView& v, const UnitRun& u) {
  return Cut(Label(v, u) + "  " + VisibleText(UnitProgressText(u, v.dry_run)),
             std::max<size_t>(v.columns, 20));
}

void DrawLine(Ctl& ctl, const FleetView& v, const std::vector<UnitRun>& units, size_t i) {
  // Nothing is on the screen for this unit while the progress is hidden, and moving the cursor
  // would then overwrite other text.
  if (v.drawn <= i) return;
  // The cursor rests below the last line: with 3 lines drawn, unit 0 is 3 rows up and unit 2 is 1
  // row up. The same count brings it back down.
  const size_t up = v.drawn - i;
  std::fprintf(ctl.io.err, "\x1b[%zuA\r%s\x1b[K\x1b[%zuB\r", up, ProgressLine(v, units[i]).c_str(),
               up);
  std::fflush(ctl.io.err);
}

// Something printed above the progress lines: they go, and come back under it.
struct Above {
  Above(Ctl& c, FleetView& view, const std::vector<UnitRun>& u, bool on_output)
      : ctl(c), v(view), units(u), lift(v.drawn > 0 && (!on_output || v.output_terminal)) {
    if (lift) HideProgress(ctl, v);
  }
  ~Above() {
    if (lift) DrawProgress(ctl, v, units);
  }
  Ctl& ctl;
  FleetView& v;
  const std::vector<UnitRun>& units;
  // Has to stay below v, since members are initialised in the order declared and this one reads
  // v.drawn.
  bool lift;
};

void LogLine(Ctl& ctl, const UnitRun& u, const std::string& text) {
  std::fprintf(ctl.io.err, "%s\n", WrapText(VisibleText(u.unit.word + ": " + text)).c_str());
}

// Without a terminal: the first and last block of a transfer and every
// tenth between.
bool BlockWorthALine(int block, int blocks) {
  // Also keeps a count of 0 blocks away from the division below.
  if (block <= 1 || block >= blocks) return true;
  // True when a block enters a new tenth: of 129 blocks, 13 gives 130 / 129 = 1 against 120 / 129
  // = 0 for block 12, so 13 is shown. With 10 blocks or fewer each one is shown.
  return block * 10 / blocks != (block - 1) * 10 / blocks;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    // Gives "a", "a and b", "a, b and c".
    out += i == 0 ? "" : i + 1 == words.size() ? " and " : ", ";
    out += words[i];
  }
  return out;
}

}  // namespace

void BeginFleetView(Ctl& ctl, FleetView& v, const std::vector<UnitRun>& units) {
  const char* term = std::getenv("TERM");
  const bool dumb = term == nullptr || std::string_view(term) == "dumb";
  v.quiet = ctl.opt.quiet;
  v.dry_run = ctl.opt.dry_run;
  v.terminal = ctl.io.error_is_terminal && !dumb && !v.quiet;
  // Lines updated in place must all stay on the screen, each on one row.
  winsize ws{};
  const int err = fileno(ctl.io.err);
  if (v.terminal && err >= 0 && ::ioctl(err, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) {
    // Moving up cannot reach a line that has scrolled away, so in-place drawing needs room for all
    // the units and 4 more rows: 20 units fit a window of 24 rows, 21 do not and get plain lines.
    v.terminal = units.size() + 4 <= ws.ws_row;
    if (ws.ws_col > 0) v.columns = std::min<size_t>(kLineColumns, ws.ws_col - 1u);
  }
  const int out = fileno(ctl.io.out);
  v.output_terminal = out >= 0 && ::isatty(out) == 1;
  // The label column is as wide as the longest word, but no wider than kMaxLabel.
  v.label = 1;
  for (const UnitRun& u : units)
    v.label = std::max(v.label, std::min(u.unit.word.size(), kMaxLabel));
}

// Any result but success carries its exit status in brackets. The wording for kExitDifferent
// depends on dry_run, and for kExitInterrupted on whether the unit had written anything.
std::string UnitResultText(const UnitRun& u, bool dry_run) {
  if (!u.ended) return u.pid < 0 ? "not started" : "running";
  const std::string code = " (" + std::to_string(u.status) + ")";
  switch (u.status) {
    case kExitOk:
      return dry_run ? "no changes" : "done";
    case kExitDifferent:
      return (dry_run ? "would change" : "differs") + code;
    case kExitUsage:
      return "refused" + code;
    case kExitBus:
      return "bus failure" + code;
    case kExitLine:
      return "no line" + code;
    case kExitInterrupted:
      return (u.wrote ? "interrupted" : "not done") + code;
    default:
      break;
  }
  return "ended" + code;
}

// The latest stage wins: the end, then the question, then the block, the pass and the step. An
// ended unit still has its last block stored, so testing that first would show it as running.
std::string UnitProgressText(const UnitRun& u, bool dry_run) {
  if (u.ended) {
    std::string text = UnitResultText(u, dry_run);
    if (!u.seconds.empty()) text += ", " + u.seconds + " s";
    return text;
  }
  if (u.asked) {
    std::string text = "waiting for the answer";
    // A negative count means that the number of changes is not known, and it is left out.
    if (u.changes >= 0)
      text += u.changes == 0
                  ? " (no changes)"
                  : " (" + std::to_string(u.changes) + (u.changes == 1 ? " change)" : " changes)");
    return text;
  }
  if (!u.pass.empty() && u.block > 0)
    return u.pass + " block " + std::to_string(u.block) + " of " + std::to_string(u.blocks) + ", " +
           u.left + " s left";
  if (!u.pass.empty()) return u.pass;
  if (!u.step.empty()) return u.step;
  return "starting";
}

// The text comes from units[i], not from the event's fields, so the event must have been entered
// in the unit before this call. Here e only chooses which kinds deserve a line when there is no
// terminal.
void ShowUnitEvent(Ctl& ctl, FleetView& v, const std::vector<UnitRun>& units, size_t i,
                   const FleetEvent& e) {
  if (v.quiet) return;
  if (v.terminal) return DrawLine(ctl, v, units, i);
  const UnitRun& u = units[i];
  switch (e.kind) {
    case FleetEventKind::kBlock:
      if (BlockWorthALine(u.block, u.blocks))
        LogLine(ctl, u,
                u.pass + " block " + std::to_string(u.block) + " of " + std::to_string(u.blocks));
      break;
    case FleetEventKind::kStep:
      LogLine(ctl, u, u.step);
      break;
    case FleetEventKind::kAsk:
      LogLine(ctl, u, UnitProgressText(u, v.dry_run));
      break;
    case FleetEventKind::kEnd:
      LogLine(ctl, u, UnitProgressText(u, v.dry_run));
      break;
    default:
      break;
  }
}

void ShowUnitMessage(Ctl& ctl, FleetView& v, const std::vector<UnitRun>& units, size_t i,
                     const std::string& text) {
  Above above(ctl, v, units, false);
  const std::string& word = units[i].unit.word;
  // The unit's word goes behind the program's name: "rptctl: bus failure" from virtual-2 becomes
  // "rptctl: virtual-2: bus failure". Other text gets the word in front.
  const std::string said = text.compare(0, kProgram.size(), kProgram) == 0
                               ? std::string(kProgram) + word + ": " + text.substr(kProgram.size())
                               : word + ": " + text;
  std::fprintf(ctl.io.err, "%s\n", WrapText(VisibleLines(said)).c_str());
}

void ShowFleetMessage(Ctl& ctl, FleetView& v, const std::vector<UnitRun>& units,
                      const std::string& text) {
  Above above(ctl, v, units, false);
  CtlSay(ctl, text);
}

void ShowUnitCommand(Ctl& ctl, FleetView& v, const std::vector<UnitRun>& units,
                     const std::string& indent, const std::string& command) {
  Above above(ctl, v, units, false);
  // Not wrapped, unlike the messages, so that the command stays on one line and can be copied
  // whole.
  std::fprintf(ctl.io.err, "%s%s\n", indent.c_str(), VisibleText(command).c_str());
}

void ShowAnswerLines(Ctl& ctl, FleetView& v, const std::vector<UnitRun>& units,
                     const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  Above above(ctl, v, units, true);
  for (const std::string& line : lines)
    std::fprintf(ctl.io.out, "%s\n", WrapText(VisibleText(line), "    ").c_str());
  // The lines must leave the buffer before above ends and draws the progress on the other stream,
  // or they could appear below it.
  std::fflush(ctl.io.out);
}

void HideProgress(Ctl& ctl, FleetView& v) {
  if (v.drawn == 0) return;
  // Moves to the first progress line and clears from there to the end of the screen, which leaves
  // the cursor where the next text belongs.
  std::fprintf(ctl.io.err, "\x1b[%zuA\r\x1b[J", v.drawn);
  std::fflush(ctl.io.err);
  v.drawn = 0;
}

void DrawProgress(Ctl& ctl, FleetView& v, const std::vector<UnitRun>& units) {
  // Drawing twice without hiding would leave a stale copy above, so lines already on the screen
  // are left alone.
  if (!v.terminal || v.drawn > 0) return;
  for (const UnitRun& u : units) std::fprintf(ctl.io.err, "%s\x1b[K\n", ProgressLine(v, u).c_str());
  std::fflush(ctl.io.err);
  v.drawn = units.size();
}

// With at_most 6, eight units give six words "and 2 more".
std::string UnitWords(const std::vector<const UnitRun*>& units, size_t at_most) {
  std::vector<std::string> words;
  for (size_t i = 0; i < units.size() && i < at_most; ++i) words.push_back(units[i]->unit.word);
  if (units.size() > at_most) words.push_back(std::to_string(units.size() - at_most) + " more");
  return Joined(words);
}

std::vector<std::string> FleetPreviewLines(const std::vector<UnitRun>& units,
                                           const std::string& files_name) {
  // Units with the very same changes, in the order of their first unit.
  std::vector<std::vector<const UnitRun*>> groups;
  std::map<std::vector<std::string>, size_t> group_of;
  for (const UnitRun& u : units) {
    if (!u.previewed) continue;
    // The key is the preview's lines with the number of changes after them, so units share a group
    // only if both agree.
    std::vector<std::string> key = u.preview;
    key.push_back(std::to_string(u.changes));
    // The map only finds the group; groups itself keeps the order in which they first appeared,
    // which the map's sorting would lose.
    auto [at, fresh] = group_of.emplace(key, groups.size());
    if (fresh) groups.emplace_back();
    groups[at->second].push_back(&u);
  }
  std::vector<std::string> out;
  for (const auto& g : groups) {
    const UnitRun& first = *g.front();
    if (first.changes == 0) {
      out.push_back("No changes on " + UnitWords(g, 6) + ": " +
                    (g.size() == 1 ? "it holds " : "they hold ") + files_name + " already.");
      continue;
    }
    out.push_back("Changes on " + UnitWords(g, 6) + " (repeater -> file " + files_name + "):");
    for (const std::string& line : first.preview) out.push_back("  " + line);
  }
  // Too long a text is thrown away and replaced by one line for each unit, with its number of
  // changes and the first preview line, cut to the line width.
  if (out.size() <= kMaxPreviewBlock) return out;
  out = {"Changes (repeater -> file " + files_name + "), unit by unit:"};
  for (const auto& g : groups) {
    for (const UnitRun* u : g) {
      std::string line = "  " + u->unit.word + ": ";
      if (u->changes == 0) {
        line += "no changes";
      } else {
        line += std::to_string(u->changes) + (u->changes == 1 ? " change" : " changes");
        if (!u->preview.empty()) line += ", " + u->preview.front();
      }
      out.push_back(Cut(line, kLineColumns));
    }
  }
  return out;
}

std::vector<std::string> FleetTableLines(const std::vector<UnitRun>& units, bool dry_run) {
  std::vector<std::vector<std::string>> rows = {
      {"n", "device", "adapter", "version", "result", "seconds", "verify"}};
  for (const UnitRun& u : units) {
    rows.push_back({std::to_string(u.unit.n), VisibleText(u.unit.device),
                    u.adapter.empty() ? "-" : u.adapter, u.version.empty() ? "-" : u.version,
                    UnitResultText(u, dry_run), u.seconds.empty() ? "-" : u.seconds,
                    u.verify.empty() ? "-" : u.verify});
  }
  std::vector<size_t> width(rows.front().size(), 0);
  for (const auto& r : rows) {
    for (size_t c = 0; c < r.size(); ++c) width[c] = std::max(width[c], r[c].size());
  }
  // The device gives way when the rest needs the room.
  size_t others = 0;
  // Sums every column but the device's, each with the 2 blanks that separate it from the next.
  for (size_t c = 0; c < width.size(); ++c) others += c == 1 ? 0 : width[c] + 2;
  // The device gets what the others leave, but at least 10 columns. The inner min keeps the
  // unsigned subtraction from going below 10: if the others need 30, the device may have
  // kLineColumns - 30.
  width[1] =
      std::max<size_t>(10, std::min(width[1], kLineColumns - std::min(others, kLineColumns - 10)));
  std::vector<std::string> out;
  for (const auto& r : rows) {
    std::string line;
    for (size_t c = 0; c < r.size(); ++c) {
      std::string cell = c == 1 ? CutFront(r[c], width[c]) : r[c];
      // The number and the seconds are set to the right, so that their digits line up.
      const bool right = c == 0 || c == 5;
      std::string pad(width[c] - std::min(width[c], cell.size()), ' ');
      line += right ? pad + cell : cell + pad;
      if (c + 1 < r.size()) line += "  ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.push_back(line);
  }
  return out;
}

std::string FleetStopText(const std::vector<UnitRun>& units) {
  std::vector<std::string> done, not_done, interrupted;
  for (const UnitRun& u : units) {
    // A unit that has not ended counts as stopped here, like one that ended with kExitInterrupted;
    // wrote then tells whether its repeater may hold a part of the codeplug.
    const bool stopped = !u.ended || u.status == kExitInterrupted;
    (!stopped ? done : u.wrote ? interrupted : not_done).push_back(u.unit.word);
  }
  std::vector<std::string> counts;
  // Groups with no unit are left out, so the first line may read "interrupted, units: 2 done and 1
  // not done".
  auto count = [&counts](size_t n, const char* what) {
    if (n > 0) counts.push_back(std::to_string(n) + " " + what);
  };
  count(done.size(), "done");
  count(not_done.size(), "not done");
  count(interrupted.size(), "interrupted");
  std::string text = "interrupted, units: " + Joined(counts);
  if (!done.empty()) text += "\n  done: " + Joined(done);
  if (!not_done.empty()) text += "\n  not done (nothing was written): " + Joined(not_done);
  if (!interrupted.empty())
    text += "\n  interrupted (each may hold a part of the codeplug): " + Joined(interrupted);
  return text;
}
