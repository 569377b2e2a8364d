/*
 * Puts the virtual repeater behind the serial layer's backend interface and chooses the backend
 * for each virtual port. UseVirtualRepeater installs the hooks; when a line is made,
 * MakeVirtualLine merges the settings and returns the plain backend, an adapter model or a refused
 * line. The plain backend owns its repeater record and passes calls on to the repeater functions
 * with bus times. VirtualRepeaterOf finds the record again behind either kind.
 */
#include "repeater/virtual_backend.h"

#include <algorithm>
#include <memory>

#include "serial/serial_device.h"
#include "serial/serial_port.h"
#include "repeater/adapter_model.h"
#include "repeater/repeater_setup.h"

namespace {

class VirtualBackend final : public SerialBackend {
 public:
  VirtualBackend(const VirtualSettings& settings, const LineSettings& pc_line,
                 std::vector<std::string>& notices, std::vector<std::string>& warnings) {
    InitVirtualRepeater(r_, settings, pc_line, notices);
    // Set after InitVirtualRepeater, which replaces the whole record and would lose it. The record
    // keeps pointers to both lists, so they must outlive the backend.
    r_.warnings = &warnings;
  }
  ~VirtualBackend() override { EndRepeaterMemory(r_); }

  void SetLine(const LineSettings& s, LineEvent e, uint64_t) override { RepeaterSetLine(r_, s, e); }
  void SetDtr(bool on, uint64_t) override { RepeaterSetDtr(r_, on); }
  void Transmit(uint8_t byte, uint64_t t) override { RepeaterTransmit(r_, byte, t); }
  bool TakeByte(uint64_t t, uint8_t& byte) override { return RepeaterTakeByte(r_, t, byte); }
  uint8_t ModemStatus(uint64_t t) override { return RepeaterRing(r_, t) ? 0x40 : 0x00; }
  uint64_t WaitForByte(Clock& clock, uint64_t from, uint64_t deadline) override {
    // Ends at the next arrival, but not before from or after deadline: from 1000 with an arrival
    // at 2042 and a deadline of 6000 gives 2042. The result may be up to 1000 us ahead of the
    // clock, as shorter sleeps are skipped.
    uint64_t t = std::min(deadline, std::max(from, RepeaterNextArrival(r_)));
    if (t > clock.NowMicros() + SleepSlackUs()) clock.SleepUntil(t);
    return t;
  }
  // Lateness of a few milliseconds is made good within the frame; only a
  // pause between requests brings bus time forward.
  uint64_t MaxLagUs() const override { return 20000; }
  // One sleep for every millisecond of bus time rather than one for every
  // wait: the CPU a transfer costs drops sixfold, and the clock still never
  // trails the bus by more than this.
  uint64_t SleepSlackUs() const override { return 1000; }
  bool QueuesReceivedBytes() const override { return false; }
  std::string Refusal() const override { return r_.refusal; }

  VirtualRepeater& Repeater() { return r_; }

 private:
  VirtualRepeater r_;
};

}  // namespace

std::unique_ptr<SerialBackend> MakeVirtualBackend(const VirtualSettings& settings,
                                                  const LineSettings& pc_line,
                                                  std::vector<std::string>& notices,
                                                  std::vector<std::string>& warnings) {
  return std::make_unique<VirtualBackend>(settings, pc_line, notices, warnings);
}

std::unique_ptr<SerialBackend> MakeVirtualLine(const VirtualLineRequest& rq) {
  // Works on a copy, so the lines applied next do not alter the shared settings. The unit's file
  // name comes last because those lines may change memory_file.
  VirtualSettings settings = rq.settings != nullptr ? *rq.settings : VirtualSettings{};
  TakeVirtualSettings(settings, rq.host_lines);
  settings.memory_file = UnitMemoryFile(settings.memory_file, rq.unit);
  if (rq.model.empty()) {
    return MakeVirtualBackend(settings, rq.pc_line, rq.notices, rq.warnings);
  }
  const AdapterModelCosts* costs = FindAdapterModel(rq.model);
  if (costs != nullptr) {
    return MakeAdapterModelBackend(rq.port_name, *costs, settings, rq.clock, rq.notices,
                                   nullptr, &rq.warnings);
  }
  return MakeRefusedLine(rq.port_name + " = virtual:" + std::string(rq.model) +
                         ": no such adapter model");
}

void UseVirtualRepeater(BusHost& p) {
  p.serial.make_virtual = MakeVirtualLine;
  VirtualSettingsOf(p);  // its record made, the defaults until a test changes them
  p.serial.virtual_keys = CheckVirtualSetting;
  p.serial.describe_virtual = DescribeVirtualLine;
  // Cleared first so that a second call does not list the models twice.
  p.serial.virtual_models.clear();
  for (const AdapterModelCosts& m : AdapterModels()) p.serial.virtual_models.emplace_back(m.name);
}

VirtualSettings& VirtualSettingsOf(BusHost& p) {
  // Made only once, so changes made through an earlier reference are kept.
  if (!p.serial.virtual_settings) p.serial.virtual_settings = std::make_shared<VirtualSettings>();
  return *p.serial.virtual_settings;
}

VirtualRepeater* VirtualRepeaterOf(BusHost& p, int port) {
  SerialBackend& backend = SerialBackendOf(p, port);
  if (auto* plain = dynamic_cast<VirtualBackend*>(&backend)) return &plain->Repeater();
  // An adapter model sits one layer down, beneath the serial device code, so the cast is on Os()
  // and not on the backend itself.
  if (auto* model = dynamic_cast<AdapterModel*>(backend.Os())) return &model->Repeater();
  return nullptr;
}
