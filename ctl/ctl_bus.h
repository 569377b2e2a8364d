// rptctl on the bus: the line set up as rptprog would have it, the core's
// transfers with their progress on the error output, and bus failures named
// so that a log says what happened and where.
//
// Progress: on a terminal one line that updates ("Reading block 3 of 129,
// 12 s left"), otherwise one line a block, nothing with --quiet.
#ifndef CTL_CTL_BUS_H_
#define CTL_CTL_BUS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bus/bus_report.h"
#include "bus/bus_requests.h"
#include "bus/codeplug_transfer.h"
#include "bus/controller_version.h"
#include "codeplug/codeplug_image.h"
#include "ctl/ctl.h"
#include "ctl/ctl_setup.h"
#include "files/history.h"
#include "files/history_index.h"

class CtlReport final : public BusReport {
 public:
  explicit CtlReport(Ctl& ctl) : ctl_(ctl) {}

  // What the next transfer's progress line says it is doing: "Reading".
  void Begin(std::string action);
  // Ends the progress line after a transfer that went through.
  void Finish(const std::string& summary);

  void Notice(std::string_view text) override;
  void LineRefused(std::string_view why) override;
  void TransferBegins(TransferDirection d) override;
  void BlockDone(TransferDirection d, int block, int blocks) override;
  void TransferFailed(int16_t code) override;
  void ByteFailed(uint16_t address, int16_t code) override;
  bool StopRequested() override;

  std::vector<std::string> notices;
  std::string refusal;  // why the line could not be used; nothing was sent
  std::optional<int16_t> failure;
  std::optional<uint16_t> failed_address;
  int last_block = -1;
  int blocks = 0;

 private:
  void EndLine();
  Ctl& ctl_;
  std::string action_;
  uint64_t started_us_ = 0;
  size_t line_length_ = 0;
};

struct CtlBus {
  explicit CtlBus(Ctl& c) : ctl(c), report(c) {}
  Ctl& ctl;
  CtlSetup setup;
  BusVariables bus;
  CtlReport report;
};

// Sets the line up: INSTALL.DTA, HOST.INI and the options, the virtual
// repeater plugged in, a device path checked before it is opened (exit
// status 4 when it cannot be used), the driver calibrated. False with the
// exit status in code after a message.
bool OpenCtlBus(CtlBus& b, int& code);

// kRefused: the line could not be used, nothing was sent (report.refusal).
enum class TransferOutcome : uint8_t { kDone, kFailed, kInterrupted, kRefused };

// One transfer with its progress line.
TransferOutcome CtlTransfer(CtlBus& b, CodeplugImage& im, TransferDirection d,
                            ControllerVersion& version, const std::string& action);

// Reads back what was just programmed (blocks 0 to N of im) into back, with
// its progress line; the core's byte comparison decides, in v.
TransferOutcome CtlVerify(CtlBus& b, const CodeplugImage& im, CodeplugImage& back,
                          VerifyOutcome& v);

// The history index's description of this run's line: "rptctl", the verb,
// the port, the device, the adapter it turned out to be, the version
// (unknown when not read) and the result.
HistoryEntry CtlHistoryEntry(CtlBus& b, std::string_view verb, const ControllerVersion& version,
                             std::string_view result);

// Keeps im as a history record with its index line; a history or index
// line that could not be kept is warned of. The result for the caller to
// judge.
HistoryResult KeepCtlRecord(CtlBus& b, HistoryKind kind, const CodeplugImage& im,
                            std::string_view description, const HistoryEntry& entry);
// Appends an index line without a record (a programming that did not go
// through) to the history of host; one that could not be added is warned
// of.
void AppendCtlIndexLine(Ctl& ctl, FileSystem& fs, const HostConfig& host, const HistoryEntry& e);
// The warning for a history that was not kept.
std::string HistoryWhy(const HistoryResult& r);

// "1.0" from a version, empty when unknown.
std::string VersionText(const ControllerVersion& v);

// "bus failure: no echo (code 8) at the transfer start frame: ...", with
// the block and address when a block failed. The port's notices have been
// given as warnings already, as they came.
std::string BusFailureText(const CtlBus& b);

bool Interrupted(const Ctl& ctl);

// The exit status of a transfer that did not go through, after saying so:
// "interrupted after block 3 of 5: CONSEQUENCE", or the bus failure with the
// consequence on a line of its own.
int TransferStopped(CtlBus& b, TransferOutcome o, const std::string& consequence);

// "1 block", "5 blocks": blocks 0 to n.
std::string BlocksText(int n);
// "rptctl: COM1 = /dev/ttyUSB0: in use by minicom (PID 4242)", that nothing
// was sent, and the consequence ("nothing was written"); exit status 4.
int LineRefusedFail(CtlBus& b, const std::string& consequence);

#endif  // CTL_CTL_BUS_H_
