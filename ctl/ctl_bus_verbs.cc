// The verbs that talk to the repeater: read, program, verify and probe.
#include <string>
#include <vector>

#include "ctl/bus_result_names.h"
#include "ctl/codeplug_diff.h"
#include "ctl/codeplug_fields.h"
#include "ctl/ctl_bus.h"
#include "ctl/ctl_files.h"
#include "ctl/ctl_verbs.h"
#include "files/history.h"
#include "platform/files.h"
#include "platform/serial_port.h"
#include "platform/text_wrap.h"
#include "platform/visible_text.h"
#include "protocol/bus_protocol.h"

namespace {

constexpr std::string_view kStandardStream = "-";

std::string Blocks(int n) { return std::to_string(n + 1) + (n == 0 ? " block" : " blocks"); }

// Keeps a copy in the history folder; the result for the caller to judge.
HistoryResult Keep(Ctl& ctl, HistoryKind kind, const CodeplugImage& im,
                   std::string_view description) {
  ArchiveRecord rec;
  rec.image = im;
  SetSystemDescription(rec, description);
  Platform& p = ctl.platform;
  return KeepHistoryRecord(p.files, p.host, p.clock->LocalDateTime(), kind, rec);
}

std::string HistoryWhy(const HistoryResult& r) {
  return HistoryNotice(r, IoResultMessage(r.io_code), 200);
}

int Interrupt(Ctl& ctl, const std::string& what) {
  return CtlFail(ctl, kExitInterrupted, "interrupted: " + what);
}

// The outcome of a transfer that did not go through, as an exit status.
int TransferStopped(CtlBus& b, TransferOutcome o, const std::string& consequence) {
  if (o == TransferOutcome::kRefused) return LineRefusedFail(b, consequence);
  if (o == TransferOutcome::kInterrupted) {
    std::string when;
    if (b.report.last_block >= 0)
      when = " after block " + std::to_string(b.report.last_block + 1) + " of " +
             std::to_string(b.report.blocks);
    return CtlFail(b.ctl, kExitInterrupted, "interrupted" + when + ": " + consequence);
  }
  return CtlFail(b.ctl, kExitBus, BusFailureText(b) + "\n  " + consequence);
}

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

// Asks on the terminal; true for "y" or "yes".
bool Confirmed(Ctl& ctl, const std::string& question, bool& interrupted) {
  // The answer is typed after the last line's blank, within the 80 columns.
  std::fputs((WrapText(VisibleText(question) + " [y/N]", "  ", kTerminalColumns - 1) + " ").c_str(),
             ctl.io.err);
  std::fflush(ctl.io.err);
  char answer[64] = {};
  interrupted = false;
  if (std::fgets(answer, sizeof answer, ctl.io.in) == nullptr) {
    interrupted = Interrupted(ctl);
    std::fputc('\n', ctl.io.err);
    return false;
  }
  std::string a(answer);
  while (!a.empty() && (a.back() == '\n' || a.back() == '\r' || a.back() == ' ')) a.pop_back();
  for (char& c : a) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return a == "y" || a == "yes";
}

// Compares what was read with what should be there, blocks 0 to N of
// either; prints each difference and returns whether there were any.
bool Differs(Ctl& ctl, const CodeplugImage& want, const CodeplugImage& got) {
  ArchiveBytes a = ArchiveOf(want, "");
  ArchiveBytes b = ArchiveOf(got, "");
  DiffScope scope{false, std::min(std::max(ModeCount(want), ModeCount(got)), kLastBlock)};
  std::vector<std::string> lines = DiffCodeplugs(a, b, scope);
  for (const std::string& line : lines) CtlPrint(ctl, line);
  return !lines.empty();
}

}  // namespace

int VerbRead(Ctl& ctl) {
  const std::string output = ctl.opt.output.empty() ? std::string(kStandardStream) : ctl.opt.output;
  CodeplugFileKind kind = CodeplugFileKindOf(output);
  if (kind == CodeplugFileKind::kUnknown)
    return CtlFail(ctl, kExitUsage,
                   "-o " + output + ": the name must end in .UDT or .toml, or be -");
  if (!ValidDescription(ctl)) return kExitUsage;
  std::string unwritable;
  if (kind != CodeplugFileKind::kStandardStream && !OutputWritable(ctl.host, output, unwritable))
    return CtlFail(ctl, kExitUsage, "-o " + output + ": " + unwritable + "; nothing was read");
  CtlBus b(ctl);
  int code = kExitOk;
  if (!OpenCtlBus(b, code)) return code;
  CodeplugImage im = DefaultImage();
  ControllerVersion version;
  TransferOutcome o = CtlTransfer(b, im, TransferDirection::kRead, version, "Reading");
  if (o != TransferOutcome::kDone) return TransferStopped(b, o, "nothing was written");
  b.report.Finish("Read " + Blocks(ModeCount(im)) + ", controller version " +
                  std::to_string(version.major) + "." + std::to_string(version.minor));
  const std::string description =
      ctl.opt.description_given ? ctl.opt.description : std::string(kDefaultDescription);
  HistoryResult h = Keep(ctl, HistoryKind::kRead, im, description);
  if (h.status == HistoryStatus::kFailed) CtlWarn(ctl, HistoryWhy(h));

  ArchiveBytes a = ArchiveOf(im, description);
  std::vector<uint8_t> bytes = CodeplugFileBytes(a, kind);
  if (kind == CodeplugFileKind::kStandardStream) {
    std::fwrite(bytes.data(), 1, bytes.size(), ctl.io.out);
    return std::fflush(ctl.io.out) == 0
               ? kExitOk
               : CtlFail(ctl, kExitUsage, "cannot write the standard output");
  }
  std::string why;
  if (!WriteOutputFile(ctl.platform.files, ctl.platform.host, output, bytes, why))
    return CtlFail(ctl, kExitUsage, output + ": " + why + "; nothing was written");
  CtlNote(ctl, output + " written");
  return kExitOk;
}

int VerbVerify(Ctl& ctl) {
  ArchiveBytes file{};
  if (!LoadForVerb(ctl, ctl.opt.files, file)) return kExitUsage;
  const std::string name = FilesName(ctl.opt.files);
  CodeplugImage want = ImageOf(file);
  SetChecksum(want);  // as programming would send it
  CtlBus b(ctl);
  int code = kExitOk;
  if (!OpenCtlBus(b, code)) return code;
  CodeplugImage got = DefaultImage();
  ControllerVersion version;
  TransferOutcome o = CtlTransfer(b, got, TransferDirection::kRead, version, "Reading");
  if (o != TransferOutcome::kDone) return TransferStopped(b, o, "nothing was compared");
  b.report.Finish("Read " + Blocks(ModeCount(got)));
  if (Differs(ctl, want, got)) {
    CtlNote(ctl, "the repeater does not hold " + name);
    return kExitDifferent;
  }
  CtlNote(ctl, "the repeater holds " + name + " (" + Blocks(ModeCount(want)) + ")");
  return kExitOk;
}

int VerbProgram(Ctl& ctl) {
  const std::string name = FilesName(ctl.opt.files);
  ArchiveBytes file{};
  if (!LoadForVerb(ctl, ctl.opt.files, file)) return kExitUsage;
  CodeplugImage image = ImageOf(file);
  const int n = ModeCount(image);
  if (n > kLastBlock)
    return CtlFail(ctl, kExitUsage,
                   name + ": its mode count is " + std::to_string(n) +
                       ", beyond the 131 blocks an image holds");
  const std::string description = DescriptionText(file).value_or(std::string(kDefaultDescription));

  CtlBus b(ctl);
  int code = kExitOk;
  if (!ctl.opt.yes) {
    if (!ctl.io.input_is_terminal)
      return CtlFail(ctl, kExitUsage,
                     "the input is not a terminal, so nobody can be asked: give --yes to program");
  }
  if (!OpenCtlBus(b, code)) return code;
  const std::string where = PortName(b.setup.port) + " = " + b.setup.device;
  if (!ctl.opt.yes) {
    bool interrupted = false;
    std::string question = "Program " + name + " (" + std::to_string(n) +
                           (n == 1 ? " mode" : " modes") + ", \"" + description +
                           "\") into the repeater on " + where + "?";
    if (!Confirmed(ctl, question, interrupted)) {
      if (interrupted) return Interrupt(ctl, "nothing was programmed");
      return CtlFail(ctl, kExitUsage, "not confirmed; nothing was programmed");
    }
  }

  std::string before_path;
  if (!ctl.opt.no_backup) {
    if (HistoryFolderOf(ctl.platform.host, ctl.platform.files).empty())
      return CtlFail(
          ctl, kExitUsage,
          "HISTORY is off in HOST.INI, so what the repeater holds cannot be kept; nothing "
          "was programmed (--no-backup programs without keeping it)");
    CodeplugImage before = DefaultImage();
    ControllerVersion version;
    TransferOutcome o =
        CtlTransfer(b, before, TransferDirection::kRead, version, "Backup: reading");
    if (o != TransferOutcome::kDone) return TransferStopped(b, o, "nothing was programmed");
    HistoryResult h = Keep(ctl, HistoryKind::kBefore, before, kDefaultDescription);
    if (h.status != HistoryStatus::kKept)
      return CtlFail(ctl, kExitUsage, HistoryWhy(h) + "; nothing was programmed");
    before_path = h.path;
    b.report.Finish("Kept what the repeater held (" + Blocks(ModeCount(before)) + ") in " +
                    before_path);
  }

  ControllerVersion unused;
  TransferOutcome o = CtlTransfer(b, image, TransferDirection::kProgram, unused, "Programming");
  if (o != TransferOutcome::kDone) {
    std::string consequence = o == TransferOutcome::kRefused
                                  ? "nothing was programmed"
                                  : "the repeater may hold a part of " + name;
    consequence += before_path.empty() ? "" : "; what it held before is in " + before_path;
    return TransferStopped(b, o, consequence);
  }
  b.report.Finish("Programmed " + Blocks(n));
  // A virtual repeater whose memory file could not be written back has not
  // kept the programming: no record of it, and nothing to verify.
  std::vector<std::string> lost = TakeSerialWarnings(ctl.platform);
  if (!lost.empty()) {
    std::string consequence = "the repeater did not keep " + name;
    consequence += before_path.empty() ? "" : "; what it held before is in " + before_path;
    for (size_t i = 0; i + 1 < lost.size(); ++i) CtlFail(ctl, kExitBus, lost[i]);
    ctl.warnings_told.insert(ctl.warnings_told.end(), lost.begin(), lost.end());
    return CtlFail(ctl, kExitBus, lost.back() + "\n  " + consequence);
  }
  HistoryResult h = Keep(ctl, HistoryKind::kProgrammed, image, description);
  if (h.status == HistoryStatus::kFailed) CtlWarn(ctl, HistoryWhy(h));

  if (ctl.opt.no_verify) return kExitOk;
  CodeplugImage back = DefaultImage();
  ControllerVersion version;
  o = CtlTransfer(b, back, TransferDirection::kRead, version, "Verifying");
  if (o != TransferOutcome::kDone)
    return TransferStopped(b, o, name + " was programmed but not verified");
  b.report.Finish("Read back " + Blocks(ModeCount(back)));
  if (Differs(ctl, image, back))
    return CtlFail(ctl, kExitDifferent, "the repeater does not hold what was programmed");
  CtlNote(ctl, "programmed and verified: the repeater holds " + name);
  return kExitOk;
}

int VerbProbe(Ctl& ctl) {
  CtlBus b(ctl);
  int code = kExitOk;
  if (!OpenCtlBus(b, code)) return code;
  Platform& p = ctl.platform;
  const std::string where = PortName(b.setup.port) + " = " + b.setup.device;
  if (!BusOpen(p, b.bus)) {
    BusClose(p, b.bus);
    return LineRefusedFail(b, "the repeater was not asked");
  }
  const uint16_t addresses[] = {kVersionMajorBusAddress, kVersionMinorBusAddress};
  uint8_t version[2] = {};
  int16_t result = kBusOk;
  uint16_t failed_at = 0;
  for (int i = 0; i < 2 && result == kBusOk; ++i) {
    b.bus.result = 0;
    version[i] = BusReadByte(p, b.bus, addresses[i]);
    result = static_cast<int16_t>(b.bus.result & 0xFF);
    failed_at = addresses[i];
  }
  BusClose(p, b.bus);
  if (result == kBusOk) {
    CtlPrint(ctl, where + ": the repeater answers; controller version " +
                      std::to_string(version[0]) + "." + std::to_string(version[1]));
    return kExitOk;
  }
  char address[8];
  std::snprintf(address, sizeof address, "%04X", failed_at);
  std::string text = where + ": " + std::string(BusResultName(result)) + " (code " +
                     std::to_string(result) + ") reading the controller version at " + address;
  std::string_view hint = BusResultHint(result);
  if (!hint.empty()) text += ": " + std::string(hint);
  return CtlFail(ctl, kExitBus, text);
}
