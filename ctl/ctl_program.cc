/*
 * Carries a codeplug through one programming run: the inputs are checked before the port is
 * opened, then the repeater is read, the difference shown, the question asked, a copy kept, the
 * image written and read back. A Run object holds what each step learns, above all the path of the
 * kept copy, which must be set before the write so that later failures can tell how to undo it.
 * Exit statuses come back as return values, while ctl.outcome gathers facts about the run. In a
 * fleet the preview and the question leave as events instead of printed text. Restoring takes the
 * same path and differs only in how the file is chosen.
 */
#include "ctl/ctl_program.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "ctl/codeplug_fields.h"
#include "ctl/ctl_bus.h"
#include "ctl/ctl_files.h"
#include "ctl/ctl_serve.h"
#include "ctl/ctl_verbs.h"
#include "ctl/fleet_events.h"
#include "ctl/fleet_served.h"
#include "ctl/shell_words.h"
#include "files/history.h"
#include "files/history_index.h"
#include "serial/serial_port.h"
#include "platform/text_wrap.h"
#include "platform/visible_text.h"

namespace {

std::string CurrentFolder() {
  char cwd[PATH_MAX];
  // When getcwd fails the result is empty, and ShownHistoryPath then leaves a path as it is.
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

}  // namespace

// After trailing line ends and blanks are cut, "y" and "yes" count in either letter case: "YES
// \r\n" is a yes, while an empty line or " y" with a leading blank is a no.
bool Confirmed(Ctl& ctl, const std::string& question, bool& interrupted) {
  if (InFleet(ctl)) {
    // The fleet asks once for every unit and sends each the answer.
    SendFleetEvent(ctl, FleetEventKind::kAsk, {question});
  } else {
    // The answer is typed after the last line's blank, within the 80 columns.
    std::fputs(
        (WrapText(VisibleText(question) + " [y/N]", "  ", kTerminalColumns - 1) + " ").c_str(),
        ctl.io.err);
    // The question ends without a newline, so a buffered stream could hold it back while fgets
    // already waits.
    std::fflush(ctl.io.err);
  }
  // Room for 63 characters and the terminator; the rest of a longer line stays unread in
  // ctl.io.in.
  char answer[64] = {};
  interrupted = false;
  const uint64_t asked_at = ctl.io.clock != nullptr ? ctl.io.clock->NowMicros() : 0;
  char* got = std::fgets(answer, sizeof answer, ctl.io.in);
  // Time spent waiting for the answer is added up apart, so that several questions in one run
  // accumulate. Without a clock nothing is counted.
  if (ctl.io.clock != nullptr) ctl.outcome.asked_us += ctl.io.clock->NowMicros() - asked_at;
  if (got == nullptr) {
    // A null result means end of input or a read that failed; both are a no, and only the
    // interrupt check tells a Ctrl+C from them. The newline closes the line the question left
    // open.
    interrupted = Interrupted(ctl);
    std::fputc('\n', ctl.io.err);
    return false;
  }
  std::string a(answer);
  while (!a.empty() && (a.back() == '\n' || a.back() == '\r' || a.back() == ' ')) a.pop_back();
  for (char& c : a) {
    // ASCII letters only, whatever the locale: 'Y' is 89, and 89 - 65 + 97 gives 121, 'y'.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return a == "y" || a == "yes";
}

namespace {

std::string Modes(int n) { return std::to_string(n) + (n == 1 ? " mode" : " modes"); }

// One programming run: what it works on and what it has found out so far.
struct Run {
  // Both are references, so a Run must not outlive the bus and the Ctl it was made from.
  Ctl& ctl;
  CtlBus& bus;
  std::string name;  // the codeplug file, as given
  std::string_view verb;
  CodeplugImage image;      // what is programmed, checksum as it will be sent
  std::string description;  // the file's
  // Empty until the first read of the repeater fills it; the history entries made afterwards take
  // it from here.
  ControllerVersion version;
  std::string before_path;  // the copy of what the repeater held, once kept
};

// What to tell after a failure that may have changed the repeater: where
// the old codeplug is, up to "to put it back:"; the command itself follows
// on a line of its own (SayRestoreCommand).
std::string PutBack(const Run& r, const std::string& what_happened) {
  // The path is empty only under --no-backup once writing has begun, because a copy that could not
  // be kept ends the run earlier. SayRestoreCommand tests the same field, so "to put it back:" is
  // never left without a command after it.
  if (r.before_path.empty())
    return what_happened + "\n  no copy of what it held was kept (--no-backup)";
  return what_happened + "; what it held before is in " +
         ShownHistoryPath(r.before_path, CurrentFolder()) + ServedWhere(r.ctl) +
         "\n  to put it back:";
}

// The command that puts back what the repeater held, whole on its line so
// that it can be pasted; the status passed on.
int SayRestoreCommand(const Run& r, int code) {
  // Callers pass the failure call as the code argument. It is evaluated first, so its message is
  // out before the command is printed beneath it.
  if (r.before_path.empty()) return code;
  // Served to a far rptctl: the command is the near side's own.
  if (r.ctl.io.link != nullptr) {
    SendServedPutBack(r.ctl, r.before_path);
    return code;
  }
  CtlSayCommand(r.ctl, "    ",
                RestoreCommand(r.ctl.opt, ShownHistoryPath(r.before_path, CurrentFolder())));
  return code;
}

// A programming that ended before every block went over gets its index
// line too, with no file: the history then tells what the repeater holds.
void RecordUnfinished(Run& r, std::string_view result) {
  BusHost& p = r.ctl.platform;
  HistoryEntry e = CtlHistoryEntry(r.bus, r.verb, r.version, result);
  // No codeplug is kept here, so the index line is written directly and its time is filled in by
  // hand.
  e.time = DateTimeText(p.clock->LocalDateTime());
  AppendCtlIndexLine(r.ctl, p.files, p.host, e);
  SendServedRecord(r.ctl, std::nullopt, {}, e, nullptr);
}

// The changes programming makes, printed; true when there are any.
bool ShowChanges(Run& r, const CodeplugImage& held) {
  // The comparison is by bytes, checksum included, and a negative block number means that none
  // differs. It can therefore find a difference where the field-by-field list below is empty.
  const bool same = FirstDifferingBlock(r.image, held) < 0;
  if (InFleet(r.ctl)) {
    std::vector<DiffLine> changes;
    if (!same) changes = DiffCodeplugs(ArchiveOf(held, ""), ArchiveOf(r.image, ""), kRepeaterScope);
    // At least 1 when the bytes differ, so that the count agrees with the returned true even if no
    // field shows the change.
    r.ctl.outcome.changes = same ? 0 : std::max<int>(1, static_cast<int>(changes.size()));
    // The count goes first and the preview follows: 26 changes give "26", twenty lines and "and 6
    // more".
    std::vector<std::string> fields = {std::to_string(r.ctl.outcome.changes)};
    for (std::string& line : PreviewLines(changes)) fields.push_back(std::move(line));
    if (!same && changes.empty()) fields.push_back("Blocks differ in bytes no page shows");
    SendFleetEvent(r.ctl, FleetEventKind::kChanges, std::move(fields));
    return !same;
  }
  if (same) {
    CtlPrint(r.ctl, "No changes: the repeater on " + PortName(r.bus.setup.port) + " holds " +
                        r.name + " already.");
    return false;
  }
  // Both images are wrapped with the same description, so the list can only show what differs in
  // the images themselves.
  std::vector<DiffLine> changes =
      DiffCodeplugs(ArchiveOf(held, ""), ArchiveOf(r.image, ""), kRepeaterScope);
  CtlPrint(r.ctl, "Changes (repeater on " + PortName(r.bus.setup.port) + " -> file " + r.name + "):");
  for (const std::string& line : PreviewLines(changes)) CtlPrint(r.ctl, "  " + line);
  // The question goes to the error stream; without this flush it could appear before the changes
  // it asks about.
  std::fflush(r.ctl.io.out);
  return true;
}

// Reads back what was programmed and keeps the programmed record with what
// the read-back found.
int ReadBack(Run& r) {
  Ctl& ctl = r.ctl;
  // Without a read-back the record says programmed, not verified, and the run still counts as a
  // success.
  if (ctl.opt.no_verify) {
    ctl.outcome.verify = "off";
    KeepCtlRecord(r.bus, HistoryKind::kProgrammed, r.image, r.description,
                  CtlHistoryEntry(r.bus, r.verb, r.version, history_result::kProgrammed));
    return kExitOk;
  }
  CodeplugImage back = DefaultImage();
  VerifyOutcome v;
  TransferOutcome o = CtlVerify(r.bus, r.image, back, v);
  // The comparison counts only after a complete read; a transfer that stopped early proves neither
  // a match nor a difference.
  const bool same = o == TransferOutcome::kDone && v.first_difference < 0;
  std::string_view result = o != TransferOutcome::kDone ? history_result::kProgrammed
                            : same                      ? history_result::kVerified
                                                        : history_result::kDiffers;
  if (o == TransferOutcome::kDone) ctl.outcome.verify = same ? "same" : "differs";
  // Kept before any failure is reported: every block was written, so the history needs this record
  // even if the read-back stopped or found a difference.
  KeepCtlRecord(r.bus, HistoryKind::kProgrammed, r.image, r.description,
                CtlHistoryEntry(r.bus, r.verb, r.version, result));
  if (o != TransferOutcome::kDone)
    return SayRestoreCommand(
        r, TransferStopped(r.bus, o, PutBack(r, r.name + " was programmed but not verified")));
  r.bus.report.Finish("Read back " + BlocksText(ModeCount(r.image)));
  if (!same) {
    CtlPrint(ctl, "Read back (file " + r.name + " -> repeater on " + PortName(r.bus.setup.port) +
                      "):");
    std::vector<DiffLine> lines =
        DiffCodeplugs(ArchiveOf(r.image, ""), ArchiveOf(back, ""), kRepeaterScope);
    for (const std::string& line : DiffLineTexts(lines)) CtlPrint(ctl, "  " + line);
    // The differing bytes may belong to no listed field; the block number then is the only thing
    // to point at.
    if (lines.empty()) CtlPrint(ctl, "  Block " + std::to_string(v.first_difference) + ": differs");
    return SayRestoreCommand(
        r, CtlFail(ctl, kExitDifferent, PutBack(r, "the repeater does not hold what was programmed")));
  }
  CtlNote(ctl, "programmed and verified: the repeater holds " + r.name);
  return kExitOk;
}

}  // namespace

std::vector<std::string> PreviewLines(const std::vector<DiffLine>& changes) {
  std::vector<std::string> out;
  for (size_t i = 0; i < changes.size() && i < kMaxPreviewLines; ++i)
    out.push_back(DiffLineText(changes[i]));
  // The test also guards the unsigned subtraction: exactly 20 changes get no extra line, 21 get
  // "and 1 more".
  if (changes.size() > kMaxPreviewLines)
    out.push_back("and " + std::to_string(changes.size() - kMaxPreviewLines) + " more");
  return out;
}

std::string RestoreCommand(const CtlOptions& opt, std::string_view file) {
  // Neither --yes nor --no-backup is carried over, so the pasted command asks first and keeps a
  // copy of its own.
  std::string out = "rptctl";
  if (!opt.folder.empty()) out += " -C " + ShellWord(opt.folder);
  if (!opt.remote.empty()) out += " --remote " + ShellWord(opt.remote);
  if (!opt.rsh.empty()) out += " --rsh " + ShellWord(opt.rsh);
  if (!opt.remote_rptctl.empty()) out += " --remote-rptctl " + ShellWord(opt.remote_rptctl);
  if (!opt.port.empty()) out += " --port " + ShellWord(opt.port);
  if (!opt.device.empty()) out += " --device " + ShellWord(opt.device);
  return out + " restore" + (file.empty() ? std::string() : " " + ShellWord(file));
}

std::string ShownHistoryPath(const std::string& path, const std::string& folder) {
  // The path has to be longer than the folder and a slash, which also makes the index in the next
  // test valid.
  if (folder.empty() || path.size() <= folder.size() + 1) return path;
  // The slash keeps a mere common beginning from matching. With folder "/srv/a",
  // "/srv/a/history/x" becomes "history/x", but "/srv/ab/x" stays whole. The text alone is
  // compared; links are not resolved.
  if (path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/') return path;
  return path.substr(folder.size() + 1);
}

// Runs before the port is opened, so a refusal here leaves the repeater untouched. The -1 for
// going on cannot be mistaken for an exit status, as the caller takes 0 and above as final.
int CheckProgramInput(Ctl& ctl, std::span<const std::string> names, std::string_view verb,
                      ArchiveBytes& file) {
  const std::string name = FilesName(names);
  if (!LoadForVerb(ctl, names, file)) return kExitUsage;
  const int n = ModeCount(ImageOf(file));
  // Block 0 comes before the modes and mode n lies in block n, so the count may not exceed the
  // last block's number.
  if (n > kLastBlock)
    return CtlFail(ctl, kExitUsage,
                   name + ": its mode count is " + std::to_string(n) +
                       ", beyond the 131 blocks an image holds");
  // A dry run never asks, so it needs neither a terminal nor --yes.
  if (!ctl.opt.yes && !ctl.opt.dry_run && !ctl.io.input_is_terminal)
    return CtlFail(ctl, kExitUsage,
                   "the input is not a terminal, so nobody can be asked: give --yes to " +
                       std::string(verb));
  if (!ctl.opt.no_backup && !ctl.opt.dry_run &&
      HistoryFolderOf(ctl.host, ctl.files).empty())
    return CtlFail(ctl, kExitUsage,
                   "HISTORY is off in HOST.INI, so what the repeater holds cannot be kept; "
                   "nothing was programmed (--no-backup programs without keeping it)");
  return -1;
}

int ProgramCodeplugFiles(Ctl& ctl, std::span<const std::string> names, std::string_view verb) {
  const std::string name = FilesName(names);
  ArchiveBytes file{};
  if (int code = CheckProgramInput(ctl, names, verb, file); code >= 0) return code;
  CodeplugImage image = ImageOf(file);
  const int n = ModeCount(image);
  // Set before the comparison too; a stale checksum would otherwise show up as a difference of its
  // own.
  SetChecksum(image);  // as it will go to the repeater

  CtlBus b(ctl);
  int code = kExitOk;
  if (!OpenCtlBus(b, code)) return code;
  // Filled in the order of the fields; the last two, version and before_path, start empty and are
  // set further down.
  Run r{ctl, b, name, verb, image,
        DescriptionText(file).value_or(std::string(kDefaultDescription)), {}, {}};

  // What it holds first: it shows what will change, and it is the copy.
  CodeplugImage held = DefaultImage();
  TransferOutcome o =
      CtlTransfer(b, held, TransferDirection::kRead, r.version, "Reading what it holds:");
  // Only reading has happened so far, so no way back needs to be told.
  if (o != TransferOutcome::kDone) return TransferStopped(b, o, "nothing was programmed");
  ctl.outcome.version = VersionText(r.version);
  b.report.Finish("Read what it holds: " + BlocksText(ModeCount(held)));
  const bool changes = ShowChanges(r, held);
  // The dry run leaves before the question and the copy. The answer serves only this status: a
  // real run goes on even when nothing would change.
  if (ctl.opt.dry_run) return changes ? kExitDifferent : kExitOk;

  if (!ctl.opt.yes) {
    bool interrupted = false;
    std::string question = std::string(verb == "restore" ? "Restore " : "Program ") + name +
                           " (" + Modes(n) + ", \"" + r.description + "\") into the repeater on " +
                           PortName(b.setup.port) + " = " + b.setup.device + "?";
    if (!Confirmed(ctl, question, interrupted)) {
      if (interrupted) return CtlFail(ctl, kExitInterrupted, "interrupted: nothing was programmed");
      return CtlFail(ctl, kExitUsage, "not confirmed; nothing was programmed");
    }
  }
  // After the yes, so that a declined run leaves no copy behind, and before the first write, while
  // the old contents are still there.
  if (!ctl.opt.no_backup) {
    HistoryResult h = KeepCtlRecord(b, HistoryKind::kBefore, held, kDefaultDescription,
                                    CtlHistoryEntry(b, verb, r.version, history_result::kBefore));
    if (h.status != HistoryStatus::kKept)
      return CtlFail(ctl, kExitUsage, "nothing was programmed, as the copy was not kept");
    // From here on a failure can name the copy and the command that restores it.
    r.before_path = h.path;
    if (InFleet(ctl))
      SendFleetEvent(ctl, FleetEventKind::kKept,
                     {ShownHistoryPath(h.path, CurrentFolder()), h.path});
    CtlNote(ctl, "kept what the repeater held (" + BlocksText(ModeCount(held)) + ") in " +
                     ShownHistoryPath(h.path, CurrentFolder()) + ServedWhere(ctl));
  }

  ControllerVersion unused;
  o = CtlTransfer(b, r.image, TransferDirection::kProgram, unused, "Programming");
  // A refusal is told apart from the other failures: it counts as nothing written, so it gets no
  // index line and no restore command.
  if (o == TransferOutcome::kRefused) return TransferStopped(b, o, "nothing was programmed");
  if (o != TransferOutcome::kDone) {
    RecordUnfinished(r, o == TransferOutcome::kInterrupted ? history_result::kInterrupted
                                                           : history_result::kFailed);
    return SayRestoreCommand(
        r, TransferStopped(b, o, PutBack(r, "the repeater may hold a part of " + name)));
  }
  b.report.Finish("Programmed " + BlocksText(n));
  // A virtual repeater whose memory file could not be written back has not
  // kept the programming: no record of it, and nothing to verify.
  std::vector<std::string> lost = TakeSerialWarnings(ctl.platform);
  // Checked before the read-back, which would otherwise be recorded as a programming that the
  // memory file does not hold.
  if (!lost.empty()) {
    std::string consequence = "the repeater did not keep " + name;
    if (!r.before_path.empty())
      consequence += "; what it held before is in " +
                     ShownHistoryPath(r.before_path, CurrentFolder()) + ServedWhere(ctl);
    // All but the last warning go out alone; the last is joined to the consequence below. With a
    // single warning this loop does nothing.
    for (size_t i = 0; i + 1 < lost.size(); ++i) CtlFail(ctl, kExitBus, lost[i]);
    // Marks them as told, so that the same warnings need not be repeated later in the run.
    ctl.warnings_told.insert(ctl.warnings_told.end(), lost.begin(), lost.end());
    return CtlFail(ctl, kExitBus, lost.back() + "\n  " + consequence);
  }
  return ReadBack(r);
}

int VerbProgram(Ctl& ctl) { return ProgramCodeplugFiles(ctl, ctl.opt.files, "program"); }

int VerbRestore(Ctl& ctl) {
  std::string name = ctl.opt.files.empty() ? std::string() : ctl.opt.files[0];
  if (name.empty()) {
    const std::string newest = NewestHistoryRecord(ctl.files, ctl.host, HistoryKind::kBefore);
    const std::string folder = HistoryFolderOf(ctl.host, ctl.files);
    // Tested before the missing copy, since with the history off there is no folder to name in
    // that message.
    if (folder.empty())
      return CtlFail(ctl, kExitUsage, "HISTORY is off in HOST.INI: name the FILE to restore");
    if (newest.empty())
      return CtlFail(ctl, kExitUsage,
                     "no ...-before.UDT in " + folder + " to restore; name the FILE to restore");
    // The shortened name is also the one that gets opened; it works because it is relative to the
    // current folder.
    name = ShownHistoryPath(newest, CurrentFolder());
    CtlNote(ctl, "restoring the newest copy of what the repeater held: " + name + ServedWhere(ctl));
  }
  const std::string names[] = {name};
  return ProgramCodeplugFiles(ctl, names, "restore");
}
