/*
 * Does the serial line work of a run: opens the bus, transfers or verifies a codeplug, and turns
 * the way that ended into messages, an exit status and history records. OpenCtlBus comes first, as
 * it sets up the clock, files, port and report the rest relies on. The bus code calls back into
 * CtlReport, which shows progress and keeps the refusal, the failure and the last block.
 * CtlTransfer and CtlVerify work out their outcome from these, and TransferStopped its message. In
 * a fleet, progress goes out as events instead of terminal lines.
 */
#include "ctl/ctl_bus.h"

#include <algorithm>
#include <cstdio>

#include "bus/bus_driver.h"
#include "bus/codeplug_transfer.h"
#include "ctl/bus_result_names.h"
#include "ctl/codeplug_fields.h"
#include "ctl/fleet_events.h"
#include "ctl/fleet_served.h"
#include "ctl/ctl_serve.h"
#include "platform/text_wrap.h"
#include "platform/visible_text.h"

namespace {

constexpr uint64_t kMicrosPerSecond = 1'000'000;

std::string Hex4(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

}  // namespace

// A null pointer means the run has no interrupt flag and cannot be stopped this way.
bool Interrupted(const Ctl& ctl) {
  return ctl.io.interrupted != nullptr && *ctl.io.interrupted != 0;
}

// Clears what the last transfer left, or a verify after a write would be judged by the write's
// refusal or failure. The notices stay, so they add up over the transfers.
void CtlReport::Begin(std::string action) {
  action_ = std::move(action);
  refusal.clear();
  failure.reset();
  failed_address.reset();
  last_block = -1;
  blocks = 0;
}

// A line_length_ above 0 means the cursor still stands on an open progress line. Ending it sets
// the length to 0, so a second call prints nothing.
void CtlReport::EndLine() {
  if (line_length_ == 0 || InFleet(ctl_)) return;
  std::fputc('\n', ctl_.io.err);
  line_length_ = 0;
}

void CtlReport::Finish(const std::string& summary) {
  if (InFleet(ctl_)) return SendFleetEvent(ctl_, FleetEventKind::kStep, {summary});
  if (ctl_.opt.quiet) return;
  // The summary may name a file of the history folder.
  const std::string shown = VisibleText(summary);
  if (ctl_.io.error_is_terminal && line_length_ > 0) {
    // Over the progress line, whose rest is blanked.
    std::string text = WrapText(shown);
    // A summary of one line has no line end to find, so its whole size counts. After a 40
    // character progress line, a first line of 25 gets 15 blanks, put in before any line end.
    const size_t first = std::min(text.find('\n'), text.size());
    if (first < line_length_) text.insert(first, line_length_ - first, ' ');
    std::fputs(("\r" + text).c_str(), ctl_.io.err);
    std::fputc('\n', ctl_.io.err);
    line_length_ = 0;
  } else {
    // CtlSay makes control bytes visible and wraps by itself, so it gets the summary as it came.
    EndLine();
    CtlSay(ctl_, summary);
  }
}

// Said at once, as a warning: a run that goes through must not hide, say,
// a memory file that is not kept.
void CtlReport::Notice(std::string_view text) {
  notices.emplace_back(text);
  EndLine();
  CtlWarn(ctl_, std::string(text));
}

// Told once, as the failure, by the verb.
void CtlReport::LineRefused(std::string_view why) {
  // This text being non-empty is what CtlTransfer and CtlVerify take as a refusal.
  refusal = std::string(why);
  EndLine();
}

void CtlReport::TransferBegins(TransferDirection d) {
  started_us_ = NowMicros(ctl_.platform);
  if (InFleet(ctl_))
    SendFleetEvent(ctl_, FleetEventKind::kPass,
                   {action_, d == TransferDirection::kProgram ? "writes" : "reads"});
}

void CtlReport::BlockDone(TransferDirection, int block, int count) {
  last_block = block;
  blocks = count;
  const uint64_t elapsed = NowMicros(ctl_.platform) - started_us_;
  // The average time per finished block, times the blocks to come. With block 3 of 16 done in 8 s,
  // four blocks took 2 s each, and the 12 left make 24 s.
  const uint64_t left_us =
      elapsed / static_cast<uint64_t>(block + 1) * static_cast<uint64_t>(count - block - 1);
  // Rounded up, so a fraction of a second left still shows as 1.
  const std::string left = std::to_string((left_us + kMicrosPerSecond - 1) / kMicrosPerSecond);
  if (InFleet(ctl_)) {
    // The fleet shows it, --quiet or not, as it shows every unit's.
    SendFleetEvent(ctl_, FleetEventKind::kBlock,
                   {action_, std::to_string(block + 1), std::to_string(count), left});
    return;
  }
  if (ctl_.opt.quiet) return;
  std::string text =
      action_ + " block " + std::to_string(block + 1) + " of " + std::to_string(count);
  if (!ctl_.io.error_is_terminal) {
    // A log gets a full line for each block; line_length_ is left alone, so EndLine has nothing to
    // end.
    std::fprintf(ctl_.io.err, "%s\n", text.c_str());
    return;
  }
  text += ", " + left + " s left";
  std::string line = "\r" + text;
  // Blanks cover the tail of a longer line before it, as when "10 s left" becomes "9 s left".
  if (text.size() < line_length_) line.append(line_length_ - text.size(), ' ');
  line_length_ = text.size();
  std::fputs(line.c_str(), ctl_.io.err);
  // Without a line end, a buffered stream could hold the progress back.
  std::fflush(ctl_.io.err);
}

void CtlReport::TransferFailed(int16_t code) {
  // Having a value at all, whatever the code, is what tells a failure from an interruption.
  failure = code;
  EndLine();
}

void CtlReport::ByteFailed(uint16_t address, int16_t) { failed_address = address; }

bool CtlReport::StopRequested() {
  // Leaves refusal and failure unset, which is how the stop later comes out as kInterrupted.
  if (!Interrupted(ctl_)) return false;
  EndLine();
  return true;
}

// On false, code holds the exit status; on true it is left as it was.
bool OpenCtlBus(CtlBus& b, int& code) {
  Ctl& ctl = b.ctl;
  if (!ResolveSetup(ctl, b.setup)) {
    code = kExitUsage;
    return false;
  }
  if (!IsVirtualDevice(b.setup.device)) {
    // Opening a tty raises DTR, which claims the bus: look before.
    std::string problem = DeviceProblemAdvice(b.setup.device);
    if (!problem.empty()) {
      code =
          CtlFail(ctl, kExitLine, PortName(b.setup.port) + " = " + b.setup.device + ": " + problem);
      return false;
    }
  }
  BusHost& p = ctl.platform;
  p.clock = ctl.io.clock;
  p.host = ctl.host;
  // Has to follow the copy of the host settings above, which would overwrite it.
  if (ctl.io.link != nullptr) p.host.trace_file = ServeTraceFile(*ctl.io.link, p.host.trace_file);
  p.files = ctl.files;
  ctl.outcome.port = b.setup.port;
  ctl.outcome.line_set_up = true;
  b.bus.port = b.setup.port_word;
  // The bus now points into b itself, so b must stay in place while the bus is in use.
  b.bus.report = &b.report;
  // The result is not looked at here: true means the line is set up, not that this request went
  // through.
  BusRequest(p, b.bus.result, b.bus.data, kBusLineAddress, 0, kBusCmdCalibrate, b.bus.port);
  return true;
}

TransferOutcome CtlTransfer(CtlBus& b, CodeplugImage& im, TransferDirection d,
                            ControllerVersion& version, const std::string& action) {
  b.report.Begin(action);
  if (b.ctl.io.before_transfer) b.ctl.io.before_transfer(b.ctl.platform, action);
  bool done = RunCodeplugTransfer(b.ctl.platform, b.bus, im, d, version);
  if (done) return TransferOutcome::kDone;
  // The order matters: a refusal wins over a failure, and a transfer that ended with neither was
  // interrupted.
  if (!b.report.refusal.empty()) return TransferOutcome::kRefused;
  return b.report.failure ? TransferOutcome::kFailed : TransferOutcome::kInterrupted;
}

TransferOutcome CtlVerify(CtlBus& b, const CodeplugImage& im, CodeplugImage& back,
                          VerifyOutcome& v) {
  b.report.Begin("Verifying");
  if (b.ctl.io.before_transfer) b.ctl.io.before_transfer(b.ctl.platform, "Verifying");
  v = VerifyCodeplug(b.ctl.platform, b.bus, im, &back);
  // Done means the verify ran to its end; what it found is for the caller to read from v.
  if (v.complete) return TransferOutcome::kDone;
  if (!b.report.refusal.empty()) return TransferOutcome::kRefused;
  return b.report.failure ? TransferOutcome::kFailed : TransferOutcome::kInterrupted;
}

std::string VersionText(const ControllerVersion& v) {
  // 0.0 stands for no version and gives an empty text.
  if (v.major == 0 && v.minor == 0) return {};
  return std::to_string(v.major) + "." + std::to_string(v.minor);
}

HistoryEntry CtlHistoryEntry(CtlBus& b, std::string_view verb, const ControllerVersion& version,
                             std::string_view result) {
  HistoryEntry e = EntryForLine(b.ctl.platform, b.setup.port, "rptctl", verb);
  e.version = VersionText(version);
  e.result = std::string(result);
  return e;
}

void AppendCtlIndexLine(Ctl& ctl, FileSystem& fs, const HostConfig& host, const HistoryEntry& e) {
  HistoryResult h = AppendHistoryIndex(fs, host, e);
  if (h.status != HistoryStatus::kFailed) return;
  // The append reports its failure in path and io_code, while the index notice is made from the
  // index fields that KeepHistoryRecord fills, so they are moved over.
  HistoryResult unindexed;
  unindexed.index_path = h.path;
  unindexed.index_io_code = h.io_code;
  CtlWarn(ctl, HistoryIndexNotice(unindexed, IoResultMessage(h.io_code), 200));
}

std::string HistoryWhy(const HistoryResult& r) {
  return HistoryNotice(r, IoResultMessage(r.io_code), 200);
}

HistoryResult KeepCtlRecord(CtlBus& b, HistoryKind kind, const CodeplugImage& im,
                            std::string_view description, const HistoryEntry& entry) {
  ArchiveRecord rec;
  rec.image = im;
  SetSystemDescription(rec, description);
  BusHost& p = b.ctl.platform;
  // Read once, so the record kept here and the entry sent over the link carry the same time.
  const DateTime when = p.clock->LocalDateTime();
  HistoryResult r = KeepHistoryRecord(p.files, p.host, when, kind, rec, entry);
  if (r.status == HistoryStatus::kFailed) CtlWarn(b.ctl, HistoryWhy(r));
  // Checked apart from the status, as a record can be kept while its index line fails.
  if (r.index_io_code != kIoOk)
    CtlWarn(b.ctl, HistoryIndexNotice(r, IoResultMessage(r.index_io_code), 200));
  if (b.ctl.io.link != nullptr) {
    // The near side keeps its own copy, whether this history kept one or not.
    const bool kept = r.status == HistoryStatus::kKept;
    // The name after the last slash. Without a slash, rfind gives npos, and adding 1 wraps to 0,
    // which takes the whole path.
    const std::string file = kept ? r.path.substr(r.path.rfind('/') + 1) : std::string();
    ArchiveBytes bytes{};
    EncodeArchiveRecord(rec, bytes);
    SendServedRecord(b.ctl, kind, kept ? r.path : std::string(),
                     EntryForRecord(entry, when, im, file), &bytes);
  }
  return r;
}

int LineRefusedFail(CtlBus& b, const std::string& consequence) {
  return CtlFail(b.ctl, kExitLine,
                 b.report.refusal + "\n  the line could not be used, so nothing was sent: " +
                     consequence);
}

std::string BusFailureText(const CtlBus& b) {
  // When the report holds no failure, the low byte of the bus result stands in for it.
  const int16_t code = b.report.failure.value_or(static_cast<int16_t>(b.bus.result & 0xFF));
  std::string text =
      "bus failure: " + std::string(BusResultName(code)) + " (code " + std::to_string(code) + ")";
  if (b.report.last_block >= 0) {
    text += " in block " + std::to_string(b.report.last_block) + " of blocks 0 to " +
            std::to_string(b.report.blocks - 1);
    if (b.report.failed_address) text += ", first at address " + Hex4(*b.report.failed_address);
  } else {
    text += " at the transfer start frame, before any block";
  }
  text += ", " + PortName(b.setup.port) + " = " + b.setup.device;
  std::string_view hint = BusResultHint(code);
  if (!hint.empty()) text += ": " + std::string(hint);
  return text;
}

int TransferStopped(CtlBus& b, TransferOutcome o, const std::string& consequence) {
  if (o == TransferOutcome::kRefused) return LineRefusedFail(b, consequence);
  if (o == TransferOutcome::kInterrupted) {
    std::string when;
    // Before the first block is done the place is left out. A last block of 4 among 16 reads
    // "after block 5 of 16".
    if (b.report.last_block >= 0)
      when = " after block " + std::to_string(b.report.last_block + 1) + " of " +
             std::to_string(b.report.blocks);
    return CtlFail(b.ctl, kExitInterrupted, "interrupted" + when + ": " + consequence);
  }
  return CtlFail(b.ctl, kExitBus, BusFailureText(b) + "\n  " + consequence);
}

// Takes the number of the last block, counted from 0, not a count: 0 gives "1 block" and 15 gives
// "16 blocks".
std::string BlocksText(int n) { return std::to_string(n + 1) + (n == 0 ? " block" : " blocks"); }
