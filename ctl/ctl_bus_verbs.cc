// The verbs that read the repeater: read, verify and probe. program and
// restore are ctl_program.cc.
#include <algorithm>
#include <string>
#include <vector>

#include "ctl/bus_result_names.h"
#include "ctl/codeplug_diff.h"
#include "ctl/codeplug_fields.h"
#include "ctl/ctl_bus.h"
#include "ctl/ctl_files.h"
#include "ctl/ctl_json.h"
#include "ctl/ctl_serve.h"
#include "ctl/ctl_verbs.h"
#include "ctl/fleet_events.h"
#include "ctl/fleet_served.h"
#include "ctl/line_grants.h"
#include "files/history.h"
#include "platform/files.h"
#include "serial/serial_port.h"
#include "protocol/bus_protocol.h"

namespace {

constexpr std::string_view kStandardStream = "-";

// Without --description there is nothing to check, since the default text is used. A given text
// passes when it is no longer than kMaxDescription and IsTextCharacter takes each of its
// characters; one of no length passes too. On false the message has already been given, so the
// caller just returns the exit status.
bool ValidDescription(Ctl& ctl) {
  if (!ctl.opt.description_given) return true;
  std::string_view d = ctl.opt.description;
  bool printable = true;
  for (char c : d) printable = printable && IsTextCharacter(static_cast<uint8_t>(c));
  if (d.size() <= kMaxDescription && printable) return true;
  CtlFail(ctl, kExitUsage,
          "--description: up to 79 characters, letters, digits, blanks and ASCII punctuation");
  return false;
}

std::string Where(const CtlBus& b) { return PortName(b.setup.port) + " = " + b.setup.device; }

// The start of every JSON answer about the repeater.
Json LineJson(const CtlBus& b) {
  return {{"port", PortName(b.setup.port)}, {"device", b.setup.device}};
}

}  // namespace

// Checks what can be known before the bus is touched: the kind of the output's name, then the
// description, then whether the place can be written. Returns -1 to go on, and otherwise the exit
// status of a failure already reported, which is why VerbRead tests for code >= 0.
int CheckReadOutput(Ctl& ctl, const std::string& output) {
  CodeplugFileKind kind = CodeplugFileKindOf(output);
  if (kind == CodeplugFileKind::kUnknown)
    return CtlFail(ctl, kExitUsage,
                   "-o " + output + ": the name must end in .UDT or .toml, or be -");
  if (!ValidDescription(ctl)) return kExitUsage;
  std::string unwritable;
  // A unit of the fleet form: the fleet looked before any unit started.
  if (kind != CodeplugFileKind::kStandardStream && !InFleet(ctl) &&
      !OutputWritable(CommandLineFiles(ctl), output, unwritable))
    return CtlFail(ctl, kExitUsage, "-o " + output + ": " + unwritable + "; nothing was read");
  return -1;
}

// Settles the output before the line is opened, reads the codeplug into im, keeps it in the
// history, and then writes it out in the form that the output's name asks for. No -o means the
// standard output.
int VerbRead(Ctl& ctl) {
  const std::string output = ctl.opt.output.empty() ? std::string(kStandardStream) : ctl.opt.output;
  CodeplugFileKind kind = CodeplugFileKindOf(output);
  if (int code = CheckReadOutput(ctl, output); code >= 0) return code;
  CtlBus b(ctl);
  int code = kExitOk;
  if (!OpenCtlBus(b, code)) return code;
  CodeplugImage im = DefaultImage();
  ControllerVersion version;
  TransferOutcome o = CtlTransfer(b, im, TransferDirection::kRead, version, "Reading");
  // A read that failed, was interrupted or had its line refused ends here, before the history and
  // the output, so a codeplug read in part reaches neither.
  if (o != TransferOutcome::kDone) return TransferStopped(b, o, "nothing was written");
  ctl.outcome.version = VersionText(version);
  b.report.Finish("Read " + BlocksText(ModeCount(im)) + ", controller version " +
                  std::to_string(version.major) + "." + std::to_string(version.minor));
  // The option's presence decides, not the text, so a description given as an empty one is not
  // replaced by the default.
  const std::string description =
      ctl.opt.description_given ? ctl.opt.description : std::string(kDefaultDescription);
  // Kept before the output is written, so a reading whose output then fails can still be found in
  // the history. The result is not looked at: KeepCtlRecord warns by itself, and a history that
  // could not be kept does not change the exit status of the read.
  KeepCtlRecord(b, HistoryKind::kRead, im, description,
                CtlHistoryEntry(b, "read", version, history_result::kRead));

  ArchiveBytes a = ArchiveOf(im, description);
  std::vector<uint8_t> bytes = CodeplugFileBytes(a, kind);
  // The standard output returns from here, so neither the "written" note nor the listing warning
  // further down applies to it.
  if (kind == CodeplugFileKind::kStandardStream) {
    std::fwrite(bytes.data(), 1, bytes.size(), ctl.io.out);
    return std::fflush(ctl.io.out) == 0
               ? kExitOk
               : CtlFail(ctl, kExitUsage, "cannot write the standard output");
  }
  std::string why;
  std::string unlisted;
  // Served to a far rptctl, a unit of the fleet form writes through the
  // fleet, which alone holds the connection.
  const bool through_fleet = InFleet(ctl) && ctl.io.link != nullptr;
  const bool written =
      through_fleet
          ? SaveThroughFleet(ctl, output, b.setup.data_directory, bytes, why, unlisted)
          : WriteOutputFile(ctl.platform.files, FileRoute(ctl.platform.host, ctl.io.link), output,
                            bytes, why);
  if (!written) return CtlFail(ctl, kExitUsage, output + ": " + why + "; nothing was written");
  CtlNote(ctl, output + " written");
  // Through the fleet, SaveThroughFleet has filled in unlisted along with the save; here it is
  // worked out for an archive this run wrote itself. Either way the one CtlWarn below gives it.
  // The text form is not looked at, since the listing concerns archives.
  if (kind == CodeplugFileKind::kArchive && !through_fleet)
    unlisted = ArchiveListingWarning(CommandLineFiles(ctl), b.setup.data_directory, output);
  if (!unlisted.empty()) CtlWarn(ctl, unlisted);
  return kExitOk;
}

// Loads the file first, so one that cannot be used ends the verb without opening the line. Then it
// reads the repeater, compares bytes, and names the differences by field. The exit status is
// kExitOk for the same codeplug, kExitDifferent for another one, and TransferStopped's when the
// read did not go through.
int VerbVerify(Ctl& ctl) {
  const std::string name = FilesName(ctl.opt.files);
  ArchiveBytes file{};
  if (!LoadForVerb(ctl, ctl.opt.files, file)) return kExitUsage;
  CodeplugImage want = ImageOf(file);
  SetChecksum(want);  // as programming would send it
  CtlBus b(ctl);
  int code = kExitOk;
  if (!OpenCtlBus(b, code)) return code;
  Json doc = LineJson(b);
  doc["file"] = name;
  CodeplugImage got = DefaultImage();
  ControllerVersion version;
  TransferOutcome o = CtlTransfer(b, got, TransferDirection::kRead, version, "Reading");
  if (o != TransferOutcome::kDone) {
    code = TransferStopped(b, o, "nothing was compared");
    // The JSON answer is given for a stopped transfer too, with "same" null rather than false
    // because nothing was compared. The exit status stays the one TransferStopped returned.
    if (ctl.opt.json) {
      doc["same"] = nullptr;
      doc["error"] = o == TransferOutcome::kFailed    ? BusFailureText(b)
                     : o == TransferOutcome::kRefused ? b.report.refusal
                                                      : std::string("interrupted");
      PrintJson(ctl, doc);
    }
    return code;
  }
  b.report.Finish("Read " + BlocksText(ModeCount(got)));

  // The bytes decide; the fields only say where.
  const int block = FirstDifferingBlock(want, got);
  ctl.outcome.version = VersionText(version);
  ctl.outcome.verify = block < 0 ? "same" : "differs";
  std::vector<DiffLine> lines;
  std::string kept;
  if (block >= 0) {
    // Both sides are given the same description, so the file's own description cannot show up as a
    // difference.
    lines = DiffCodeplugs(ArchiveOf(want, ""), ArchiveOf(got, ""), kRepeaterScope);
    // A byte can differ without any field naming it. The block then stands in, as "Block 4" for
    // block 4, so that a result of "differs" does not come with an empty list.
    if (lines.empty())
      lines.push_back({DiffKind::kChanged, "Block " + std::to_string(block), "as in the file",
                       "other bytes"});
    // What the repeater holds is recorded just when it differs from the file. If the record is not
    // kept, the path stays empty: the JSON has null for it and the closing note leaves it out.
    HistoryResult h = KeepCtlRecord(b, HistoryKind::kRead, got, kDefaultDescription,
                                    CtlHistoryEntry(b, "verify", version, history_result::kDiffers));
    if (h.status == HistoryStatus::kKept) kept = h.path;
  }
  if (ctl.opt.json) {
    doc["same"] = block < 0;
    // Block 0 can be the one that differs, so null, not 0, stands for no difference.
    doc["first_differing_block"] = block < 0 ? Json(nullptr) : Json(block);
    doc["modes"] = {{"file", ModeCount(want)}, {"repeater", ModeCount(got)}};
    doc["controller_version"] = TextOrNull(VersionText(version));
    doc["differences"] = DiffJson(lines);
    doc["kept"] = TextOrNull(kept);
    PrintJson(ctl, doc);
  } else if (block >= 0) {
    CtlPrint(ctl, "Differences (file " + name + " -> repeater on " + PortName(b.setup.port) + "):");
    for (const std::string& line : DiffLineTexts(lines)) CtlPrint(ctl, "  " + line);
  }
  if (block >= 0) {
    CtlNote(ctl, "the repeater does not hold " + name +
                     (kept.empty() ? std::string() : "; what it holds is kept in " + kept + ServedWhere(ctl)));
    return kExitDifferent;
  }
  CtlNote(ctl, "the repeater holds " + name + " (" + BlocksText(ModeCount(want)) + ")");
  return kExitOk;
}

// Asks for the two version bytes with single byte reads on a line it opens and closes itself, so
// there is no block transfer, no progress line and no history record.
int VerbProbe(Ctl& ctl) {
  CtlBus b(ctl);
  int code = kExitOk;
  if (!OpenCtlBus(b, code)) return code;
  BusHost& p = ctl.platform;
  if (!BusOpen(p, b.bus)) {
    // The close is called after a refused open as well as after the reads below, so both ways out
    // of the verb pass through it.
    BusClose(p, b.bus);
    return LineRefusedFail(b, "the repeater was not asked");
  }
  const uint16_t addresses[] = {kVersionMajorBusAddress, kVersionMinorBusAddress};
  uint8_t version[2] = {};
  int16_t result = kBusOk;
  uint16_t failed_at = 0;
  // Stops at the first failed read, which leaves failed_at on the address that gave no answer: if
  // the major version fails, the minor one is not asked for.
  for (int i = 0; i < 2 && result == kBusOk; ++i) {
    // Cleared before each read, so that the code looked at afterwards belongs to this byte. The
    // low byte alone is taken as the code: 0x0108 would count as 8.
    b.bus.result = 0;
    version[i] = BusReadByte(p, b.bus, addresses[i]);
    result = static_cast<int16_t>(b.bus.result & 0xFF);
    failed_at = addresses[i];
  }
  BusClose(p, b.bus);
  char address[8];
  std::snprintf(address, sizeof address, "%04X", failed_at);
  const std::string_view hint = BusResultHint(result);
  // Put together for a failed probe too, because the JSON answer describes the line whether or not
  // the repeater answered. The port bit picks the base address by which SerialWholeFrames knows
  // the line.
  const LineGrants line = LineGrantsOf(
      ctl.host, SerialWholeFrames(p, (b.bus.port & kPortCom2Bit) != 0 ? kCom2Base : kCom1Base),
      p.realtime.granted);
  if (ctl.opt.json) {
    Json doc = LineJson(b);
    doc["answers"] = result == kBusOk;
    doc["controller_version"] =
        result == kBusOk ? Json(std::to_string(version[0]) + "." + std::to_string(version[1]))
                         : Json(nullptr);
    // A failure is described here on the standard output and still goes on to the message and
    // kExitBus at the end.
    doc["failure"] = result == kBusOk ? Json(nullptr)
                                      : Json{{"code", result},
                                             {"name", BusResultName(result)},
                                             {"address", address},
                                             {"hint", TextOrNull(std::string(hint))}};
    doc["line"] = LineGrantJson(line);
    PrintJson(ctl, doc);
  }
  if (result == kBusOk) {
    if (!ctl.opt.json) {
      CtlPrint(ctl, Where(b) + ": the repeater answers; controller version " +
                        std::to_string(version[0]) + "." + std::to_string(version[1]));
      for (const auto& [label, value] : LineGrantLines(line)) {
        // Values start in column 16: "frames" has 6 characters and gets 10 blanks, "wake-up
        // latency" has 15 and gets 1. The cap at 15 leaves at least one blank after a longer label
        // and keeps the unsigned subtraction from wrapping.
        CtlPrint(ctl, label + std::string(16 - std::min<size_t>(label.size(), 15), ' ') + value);
      }
    }
    return kExitOk;
  }
  std::string text = Where(b) + ": " + std::string(BusResultName(result)) + " (code " +
                     std::to_string(result) + ") reading the controller version at " + address;
  if (!hint.empty()) text += ": " + std::string(hint);
  return CtlFail(ctl, kExitBus, text);
}
