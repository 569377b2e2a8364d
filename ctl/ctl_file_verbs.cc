// The verbs that work on files alone: export, import, diff and trace.
#include <string>
#include <vector>

#include "ctl/codeplug_against.h"
#include "ctl/codeplug_diff.h"
#include "ctl/ctl_files.h"
#include "ctl/ctl_json.h"
#include "ctl/ctl_setup.h"
#include "ctl/ctl_verbs.h"
#include "ctl/trace_decode.h"
#include "ctl/trace_report.h"
#include "platform/visible_text.h"

namespace {

constexpr std::string_view kStandardStream = "-";

// Asked before the input is read: no work is done for an output that
// cannot be written.
bool Writable(Ctl& ctl, const std::string& output) {
  // The standard output has no folder to test; a failure there shows up in Save.
  if (output == kStandardStream) return true;
  std::string why;
  if (OutputWritable(CommandLineFiles(ctl), output, why)) return true;
  CtlFail(ctl, kExitUsage, "-o " + output + ": " + why + "; nothing was written");
  return false;
}

// Writes a file's bytes to name, or to the standard output for "-".
int Save(Ctl& ctl, const std::string& name, const std::vector<uint8_t>& bytes) {
  // Returns the exit status, having already reported a failure, so callers can return its result
  // as it is.
  if (CodeplugFileKindOf(name) == CodeplugFileKind::kStandardStream) {
    // fwrite may only fill the buffer, so the flush is needed to learn of a full disk or a closed
    // pipe before success is returned.
    if (std::fwrite(bytes.data(), 1, bytes.size(), ctl.io.out) != bytes.size() ||
        std::fflush(ctl.io.out) != 0)
      return CtlFail(ctl, kExitUsage, "cannot write the standard output");
    return kExitOk;
  }
  std::string why;
  if (!WriteOutputFile(ctl.files, CommandLineFiles(ctl), name, bytes, why))
    return CtlFail(ctl, kExitUsage, name + ": " + why + "; nothing was written");
  CtlNote(ctl, name + " written");
  return kExitOk;
}

}  // namespace

// Reports each problem itself, so a caller given false only has to return kExitUsage.
bool LoadForVerb(Ctl& ctl, std::span<const std::string> names, ArchiveBytes& out) {
  // A codeplug already in memory takes the place of the named files, which are then not opened.
  if (ctl.io.preloaded != nullptr) {
    out = *ctl.io.preloaded;
    return true;
  }
  std::vector<std::string> messages;
  if (LoadCodeplugFiles(CommandLineFiles(ctl), names, out, messages)) return true;
  for (const std::string& m : messages) CtlFail(ctl, kExitUsage, m);
  return false;
}

// Checks the output's name, then its folder, and only then loads the input, so a bad -o is refused
// without consuming the standard input.
int VerbExport(Ctl& ctl) {
  const std::string output = ctl.opt.output.empty() ? std::string(kStandardStream) : ctl.opt.output;
  CodeplugFileKind kind = CodeplugFileKindOf(output);
  if (kind != CodeplugFileKind::kText && kind != CodeplugFileKind::kStandardStream)
    return CtlFail(ctl, kExitUsage,
                   "-o " + output + ": export writes the text form, a name ending in .toml (or -)");
  if (!Writable(ctl, output)) return kExitUsage;
  ArchiveBytes a{};
  if (!LoadForVerb(ctl, ctl.opt.files, a)) return kExitUsage;
  // Without a base the whole codeplug is written; CodeplugFileBytes gives text for "-" as well as
  // for .toml.
  if (ctl.opt.against.empty()) return Save(ctl, output, CodeplugFileBytes(a, kind));
  std::vector<TextFile> base;
  std::vector<std::string> messages;
  std::string text;
  std::vector<TextProblem> problems;
  // A base that cannot be read has put its reasons in messages already; a comparison that fails
  // leaves problems, which are added to the same list.
  if (ReadTextFiles(CommandLineFiles(ctl), ctl.opt.against, base, messages) &&
      !CodeplugToTextAgainst(a, base, text, problems)) {
    for (const TextProblem& p : problems)
      messages.push_back(FormatTextProblem(FilesName(ctl.opt.against), p));
  }
  for (const std::string& m : messages) CtlFail(ctl, kExitUsage, "--against " + m);
  // The list of messages is what decides between failure and saving.
  if (!messages.empty()) return kExitUsage;
  return Save(ctl, output, std::vector<uint8_t>(text.begin(), text.end()));
}

int VerbImport(Ctl& ctl) {
  // This refuses "-" too: an archive is not written to the standard output.
  if (CodeplugFileKindOf(ctl.opt.output) != CodeplugFileKind::kArchive)
    return CtlFail(
        ctl, kExitUsage,
        "-o " + ctl.opt.output + ": import writes an archive file, a name ending in .UDT");
  if (!Writable(ctl, ctl.opt.output)) return kExitUsage;
  ArchiveBytes a{};
  // The standard input carries the text form.
  if (!LoadForVerb(ctl, ctl.opt.files, a)) return kExitUsage;
  const int code = Save(ctl, ctl.opt.output, CodeplugFileBytes(a, CodeplugFileKind::kArchive));
  CtlSetup setup;
  // Read for its data directory alone, which the listing warning needs.
  ReadInstallSetup(setup);
  // The warning is given only for a file that was saved, and leaves the exit status as it is.
  if (code == kExitOk) {
    std::string unlisted =
        ArchiveListingWarning(CommandLineFiles(ctl), setup.data_directory, ctl.opt.output);
    if (!unlisted.empty()) CtlWarn(ctl, unlisted);
  }
  return code;
}

int VerbDiff(Ctl& ctl) {
  ArchiveBytes a{};
  ArchiveBytes b{};
  // A is one file; B may be several, read as one codeplug.
  const std::span<const std::string> files(ctl.opt.files);
  // Both sides are loaded before either result is tested, so one run reports the mistakes of both.
  // first(1) needs at least one name, which the parser ensures by requiring A.
  bool ok_a = LoadForVerb(ctl, files.first(1), a);
  bool ok_b = LoadForVerb(ctl, files.subspan(1), b);
  if (!ok_a || !ok_b) return kExitUsage;
  std::vector<DiffLine> lines = DiffCodeplugs(a, b);
  if (ctl.opt.json) {
    PrintJson(ctl, {{"a", ctl.opt.files[0]},
                    {"b", FilesName(files.subspan(1))},
                    {"same", lines.empty()},
                    {"differences", DiffJson(lines)}});
  } else {
    for (const std::string& line : DiffLineTexts(lines)) CtlPrint(ctl, line);
  }
  // No difference lines means equal. The status is the same with --json as without.
  return lines.empty() ? kExitOk : kExitDifferent;
}

int VerbTrace(Ctl& ctl) {
  const std::string& name = ctl.opt.files.at(0);
  std::string text;
  std::string why;
  if (!ReadWholeFile(CommandLineFiles(ctl), name, text, why))
    return CtlFail(ctl, kExitUsage, name + ": " + why);
  DecodedTrace t;
  TraceDecodeProblem problem;
  // The problem is reported as name:line: message, and no frames are printed.
  if (!DecodeBusTrace(text, t, problem))
    return CtlFail(ctl, kExitUsage,
                   name + ":" + std::to_string(problem.line) + ": " + problem.message);
  // A cut_line of 0 means the trace ended whole. A cut last line only warns; the rest is still
  // reported.
  if (t.cut_line > 0)
    CtlWarn(ctl, name + ":" + std::to_string(t.cut_line) +
                     ": the last line is cut short (the run stopped while writing it); "
                     "it was left out");
  if (ctl.opt.json) {
    Json doc = TraceStatsJson(TraceStatsOf(t));
    // The key is present either way, and null when no line was left out, so a reader of the JSON
    // need not test for it.
    doc["cut_line"] = t.cut_line > 0 ? Json(t.cut_line) : Json(nullptr);
    PrintJson(ctl, doc);
    return kExitOk;
  }
  std::string out = ctl.opt.stats ? FormatTraceStats(TraceStatsOf(t)) : FormatTraceFrames(t);
  std::fputs(VisibleLines(out).c_str(), ctl.io.out);
  return kExitOk;
}
