#include "repeater/adapter_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "serial/serial_guard.h"
#include "serial/serial_device.h"
#include "serial/serial_port.h"
#include "repeater/virtual_backend.h"
#include "tests/harness/test_platform.h"

namespace {

constexpr uint64_t kCharUs = 1042;  // ten bits at 9600 baud

// The device code over one model adapter on COM1, on the virtual clock.
struct ModelRig {
  explicit ModelRig(std::string_view kind, VirtualSettings settings = {}) {
    const AdapterModelCosts* costs = FindAdapterModel(kind);
    EXPECT_NE(costs, nullptr) << kind;
    if (costs == nullptr) costs = &AdapterModelOf(AdapterModelKind::kIdeal);
    p.serial.lines[0].backend =
        MakeAdapterModelBackend("COM1", *costs, settings, *p.clock, p.serial.notices, &model);
  }
  void OpenLine() {
    PortOut(p, kCom1Lcr, 0x83);
    PortOut(p, kCom1Data, 0x0C);
    PortOut(p, kCom1Data + 1, 0x00);
    PortOut(p, kCom1Lcr, 0x03);
  }
  void CloseLine() {
    PortOut(p, kCom1Lcr, 0x83);
    PortOut(p, kCom1Data, 0x30);
    PortOut(p, kCom1Lcr, 0x03);
  }
  uint64_t Now() const { return BusTimeUs(p); }
  bool Ring() { return (PortIn(p, kCom1Msr) & kMsrRing) != 0; }
  // Sends a byte and waits for what comes back; the bus time it came, or 0.
  uint64_t EchoTime(uint8_t byte) {
    PortOut(p, kCom1Data, byte);
    SerialWait(p, kCom1Lsr, 50000, true);
    if ((PortIn(p, kCom1Lsr) & kLsrDataReady) == 0) return 0;
    uint64_t at = Now();
    EXPECT_EQ(PortIn(p, kCom1Data), byte);
    return at;
  }

  TestPlatform tp;
  Platform& p = tp.p;
  AdapterModel* model = nullptr;
};

TEST(AdapterModelTest, EveryKindIsFoundByItsName) {
  const char* names[] = {"ideal", "ftdi", "ftdi-16ms", "cp210x", "pl2303", "ch341", "cdc-acm"};
  ASSERT_EQ(AdapterModels().size(), std::size(names));
  for (const char* n : names) {
    const AdapterModelCosts* c = FindAdapterModel(n);
    ASSERT_NE(c, nullptr) << n;
    EXPECT_EQ(c->name, n);
  }
  EXPECT_EQ(FindAdapterModel("virtual"), nullptr);
  EXPECT_EQ(FindAdapterModel("FTDI"), nullptr);
}

// What a DTR write costs each kind.
TEST(AdapterModelTest, DtrWritesTakeEachKindsTime) {
  for (const AdapterModelCosts& c : AdapterModels()) {
    ModelRig r(c.name);
    r.OpenLine();
    uint64_t before = r.Now();
    PortOut(r.p, kCom1Mcr, kMcrDtr);
    EXPECT_EQ(r.Now() - before, c.dtr_write_us) << c.name;
    EXPECT_TRUE(r.model->Dtr());
  }
}

// The delays of 200 echoes, each from its write to the host taking it.
std::vector<uint64_t> EchoDelays(std::string_view kind, uint32_t seed) {
  VirtualSettings settings;
  settings.seed = seed;
  ModelRig r(kind, settings);
  r.OpenLine();
  std::vector<uint64_t> delays;
  for (int i = 0; i < 200; ++i) {
    uint64_t sent = r.Now();
    uint64_t echo = r.EchoTime(static_cast<uint8_t>(i));
    EXPECT_NE(echo, 0u) << kind;
    delays.push_back(echo - sent);
    SerialWait(r.p, kCom1Lsr, 3000, false);  // a quiet line between them
  }
  return delays;
}

// Each echo takes the character time, the write's way to the wire, the
// received byte's way to the host (after the latency timer's tick, on an
// FTDI) and the kernel's hand-over, each drawn within the kind's range; the
// draws spread over the range and repeat with the seed.
TEST(AdapterModelTest, EchoesComeWithinEachKindsLatenciesAndRepeatWithTheSeed) {
  for (const AdapterModelCosts& c : AdapterModels()) {
    if (c.kind == AdapterModelKind::kFtdi16ms) continue;  // no echo in time: its own test
    uint64_t tick = c.low_latency_tick_us != 0 ? c.low_latency_tick_us : c.tick_us;
    uint64_t hand_over_low = c.hand_over ? kHandOverFloorUs : 0;
    uint64_t hand_over_high = c.hand_over ? kHandOverFloorUs + 20 * kHandOverTailUs : 0;
    uint64_t low = kCharUs + c.out_min_us + c.in_min_us + hand_over_low;
    uint64_t high = kCharUs + c.out_max_us + tick + c.in_max_us + hand_over_high;
    std::vector<uint64_t> delays = EchoDelays(c.name, 1);
    auto [fastest, slowest] = std::minmax_element(delays.begin(), delays.end());
    EXPECT_GE(*fastest, low) << c.name;
    EXPECT_LE(*slowest, high) << c.name;
    if (c.kind == AdapterModelKind::kIdeal) {
      EXPECT_EQ(*slowest, kCharUs);  // exactly as the plain virtual repeater
      continue;
    }
    // Spread over most of the range, not on a grid.
    EXPECT_GT(*slowest - *fastest, (high - low) / 2) << c.name;
    EXPECT_EQ(EchoDelays(c.name, 1), delays) << c.name;
    EXPECT_NE(EchoDelays(c.name, 2), delays) << c.name;
  }
}

// An FTDI chip sends what it holds at each tick of its latency timer:
// 1 ms once low latency was asked for, 16 ms when the request is ignored.
TEST(AdapterModelTest, AnFtdiHandsBytesOverAtTheTicksOfItsLatencyTimer) {
  for (auto [kind, tick] : {std::pair{"ftdi", 1000}, std::pair{"ftdi-16ms", 16000}}) {
    ModelRig r(kind);
    r.OpenLine();
    uint64_t sent = r.Now();
    uint64_t echo = r.EchoTime(0x5A);
    ASSERT_NE(echo, 0u) << kind;
    const AdapterModelCosts& c = *FindAdapterModel(kind);
    uint64_t after_tick = echo % static_cast<uint64_t>(tick);
    EXPECT_GE(after_tick, c.in_min_us + kHandOverFloorUs) << kind;
    EXPECT_LE(after_tick, c.in_max_us + kHandOverFloorUs + 20 * kHandOverTailUs) << kind;
    EXPECT_GE(echo, sent + kCharUs + c.out_min_us) << kind;
    EXPECT_LT(echo, sent + kCharUs + c.out_max_us + static_cast<uint64_t>(tick) + 500) << kind;
  }
}

// A burst (one write) goes on the wire a character time a byte after the
// write's own way there; so its echoes come back a character time apart.
TEST(AdapterModelTest, ABurstLeavesBackToBack) {
  ModelRig r("cp210x");
  r.OpenLine();
  const uint8_t frame[] = {0x00, 0x01, 0x05, 0x08, 0x37};
  SerialSendBurst(r.p, kCom1Data, frame);
  std::vector<uint8_t> echoes;
  for (int i = 0; i < 5; ++i) {
    SerialWait(r.p, kCom1Lsr, 20000, true);
    if ((PortIn(r.p, kCom1Lsr) & kLsrDataReady) != 0) echoes.push_back(PortIn(r.p, kCom1Data));
  }
  EXPECT_EQ(echoes, std::vector<uint8_t>(std::begin(frame), std::end(frame)));
  EXPECT_EQ(r.model->Repeater().counters.controls, 1);
}

TEST(AdapterModelTest, ALiveAdapterShowsTheLineAtOnceButEachLookTakesAMillisecond) {
  for (const char* kind : {"ftdi", "cp210x"}) {
    ModelRig r(kind);
    r.OpenLine();
    EXPECT_FALSE(r.Ring());
    PortOut(r.p, kCom1Mcr, kMcrDtr);
    uint64_t before = r.Now();
    EXPECT_TRUE(r.Ring()) << kind;
    EXPECT_EQ(r.Now() - before, 1000u + kMsrLookUs) << kind;
  }
}

// PL2303 and CH341 answer from a copy that follows the line a millisecond
// late; so does the RI counter.
TEST(AdapterModelTest, ACachingAdapterShowsTheLineAMillisecondLate) {
  for (const char* kind : {"pl2303", "ch341"}) {
    ModelRig r(kind);
    r.OpenLine();
    PortOut(r.p, kCom1Mcr, kMcrDtr);
    uint64_t raised = r.Now();
    EXPECT_FALSE(r.Ring()) << kind;
    SerialWait(r.p, kCom1Lsr, static_cast<uint32_t>(raised + 999 - r.Now()), false);
    EXPECT_FALSE(r.Ring()) << kind;
    SerialWait(r.p, kCom1Lsr, 1, false);
    EXPECT_TRUE(r.Ring()) << kind;
  }
}

TEST(AdapterModelTest, ACdcAcmAdapterNeverShowsTheBusyLine) {
  VirtualSettings stuck;
  stuck.busy = VirtualBusy::kStuck;
  ModelRig r("cdc-acm", stuck);
  r.OpenLine();
  SerialWait(r.p, kCom1Lsr, 5000, false);
  EXPECT_FALSE(r.Ring());
  std::vector<std::string> notices = TakeSerialNotices(r.p);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "COM1 = virtual:cdc-acm: cdc-acm adapter, no collision detection");
}

// After our own release of DTR the look waits for the adapter's report:
// on a caching adapter until the RI count moves, elsewhere not at all.
TEST(AdapterModelTest, TheLookAfterARelease) {
  struct Case {
    const char* kind;
    uint64_t wait_us;
  };
  for (const Case& c : {Case{"ideal", 0}, Case{"ftdi", 0}, Case{"cp210x", 0},
                        Case{"pl2303", 1000}, Case{"ch341", 1000}, Case{"cdc-acm", 0}}) {
    ModelRig r(c.kind);
    r.OpenLine();
    PortOut(r.p, kCom1Mcr, kMcrDtr);
    SerialWait(r.p, kCom1Lsr, 5000, false);
    PortOut(r.p, kCom1Mcr, 0);
    uint64_t released = r.Now();
    SerialAwaitLineReport(r.p, kCom1Msr);
    EXPECT_EQ(r.Now() - released, c.wait_us) << c.kind;
    EXPECT_FALSE(r.Ring()) << c.kind;
  }
  // When another station holds the line our release changes nothing; the
  // wait gives up after a few milliseconds and the line reads busy.
  VirtualSettings stuck;
  stuck.busy = VirtualBusy::kStuck;
  ModelRig r("pl2303", stuck);
  r.OpenLine();
  PortOut(r.p, kCom1Mcr, kMcrDtr);
  SerialWait(r.p, kCom1Lsr, 5000, false);
  PortOut(r.p, kCom1Mcr, 0);
  uint64_t released = r.Now();
  SerialAwaitLineReport(r.p, kCom1Msr);
  EXPECT_EQ(r.Now() - released, kLineReportLimitUs);
  EXPECT_TRUE(r.Ring());
}

// Hands the backend a model that the test keeps, so that what the device
// was left with can be looked at once the backend has closed it.
class Borrowed final : public SerialOs {
 public:
  explicit Borrowed(SerialOs& os, bool refuse_low_latency = false)
      : os_(os), refuse_low_latency_(refuse_low_latency) {}
  int Open(const std::string& path, int& fd) override { return os_.Open(path, fd); }
  void Close(int fd) override { os_.Close(fd); }
  int Lock(int fd) override { return os_.Lock(fd); }
  int Read(int fd, uint8_t* b, size_t n, size_t& got) override { return os_.Read(fd, b, n, got); }
  int Write(int fd, const uint8_t* b, size_t n, size_t& done) override {
    return os_.Write(fd, b, n, done);
  }
  PollOutcome Poll(int fd, uint64_t us) override { return os_.Poll(fd, us); }
  int GetAttr(int fd, termios& t) override { return os_.GetAttr(fd, t); }
  int SetAttr(int fd, const termios& t) override { return os_.SetAttr(fd, t); }
  int Flush(int fd) override { return os_.Flush(fd); }
  int ModemBits(int fd, int& bits) override { return os_.ModemBits(fd, bits); }
  int SetModemBits(int fd, int bits) override { return os_.SetModemBits(fd, bits); }
  int ClearModemBits(int fd, int bits) override { return os_.ClearModemBits(fd, bits); }
  int Counters(int fd, serial_icounter_struct& c) override { return os_.Counters(fd, c); }
  int GetSerial(int fd, serial_struct& s) override { return os_.GetSerial(fd, s); }
  int SetSerial(int fd, const serial_struct& s) override {
    return refuse_low_latency_ ? EPERM : os_.SetSerial(fd, s);
  }
  int Exclusive(int fd, bool on) override { return os_.Exclusive(fd, on); }
  DeviceIdentity Identify(const std::string& path) override { return os_.Identify(path); }
  int SetRxTrigger(const std::string& tty, int bytes) override {
    return os_.SetRxTrigger(tty, bytes);
  }
  int ExclusiveHeld(int fd, bool& on) override { return os_.ExclusiveHeld(fd, on); }
  int LockHolder(const std::string& path) override { return os_.LockHolder(path); }
  std::string LockDirectory() override { return os_.LockDirectory(); }
  int CreateLockFile(const std::string& path, const std::string& text) override {
    return os_.CreateLockFile(path, text);
  }
  int ReadLockFile(const std::string& path, std::string& text) override {
    return os_.ReadLockFile(path, text);
  }
  int RemoveLockFile(const std::string& path) override { return os_.RemoveLockFile(path); }
  int ProcessId() override { return os_.ProcessId(); }
  bool ProcessAlive(int pid) override { return os_.ProcessAlive(pid); }
  std::string ProcessName(int pid) override { return os_.ProcessName(pid); }

 private:
  SerialOs& os_;
  bool refuse_low_latency_;
};

TEST(AdapterModelTest, LowLatencyAndExclusiveUseArePutBackWhenTheDeviceIsClosed) {
  TestPlatform tp;
  AdapterModel model(AdapterModelOf(AdapterModelKind::kFtdi), {}, *tp.p.clock, tp.p.serial.notices);
  {
    std::unique_ptr<SerialBackend> backend = MakeDeviceBackend(
        "COM1", "/dev/ttyUSB0", tp.p.serial.notices, *tp.p.clock, std::make_unique<Borrowed>(model));
    EXPECT_TRUE(model.IsOpen());
    EXPECT_TRUE(model.LowLatency());
    EXPECT_TRUE(model.ExclusiveSet());
    EXPECT_TRUE(tp.p.serial.notices.empty());
  }
  EXPECT_FALSE(model.IsOpen());
  EXPECT_FALSE(model.LowLatency());
  EXPECT_FALSE(model.ExclusiveSet());
  EXPECT_FALSE(model.Dtr());
}

// A native 16550 port (the ideal kind) gathers 8 bytes before it tells: the
// receive trigger goes to 1 while the device is held and back at close.
TEST(AdapterModelTest, ANativePortsReceiveTriggerIsOneWhileHeldAndPutBackAtClose) {
  TestPlatform tp;
  AdapterModel model(AdapterModelOf(AdapterModelKind::kIdeal), {}, *tp.p.clock, tp.p.serial.notices);
  ASSERT_EQ(model.RxTrigger(), kDefaultRxTrigger);
  {
    std::unique_ptr<SerialBackend> backend = MakeDeviceBackend(
        "COM1", "/dev/ttyS0", tp.p.serial.notices, *tp.p.clock, std::make_unique<Borrowed>(model));
    EXPECT_EQ(model.RxTrigger(), 1);
    EXPECT_TRUE(tp.p.serial.notices.empty());
  }
  EXPECT_EQ(model.RxTrigger(), kDefaultRxTrigger);
}

// Where it may not be set, the notice says how, and every echo waits for
// the FIFO's time-out.
TEST(AdapterModelTest, AReceiveTriggerThatCannotBeSetIsNamedAndEchoesComeLate) {
  TestPlatform tp;
  AdapterModel model(AdapterModelOf(AdapterModelKind::kIdeal), {}, *tp.p.clock, tp.p.serial.notices);
  model.RefuseRxTrigger();
  tp.p.serial.lines[0].backend = MakeDeviceBackend(
      "COM1", "/dev/ttyS0", tp.p.serial.notices, *tp.p.clock, std::make_unique<Borrowed>(model));
  EXPECT_EQ(tp.p.serial.notices,
            (std::vector<std::string>{
                "COM1 receive trigger 8 bytes: echo 1 > /sys/class/tty/ttyS0/rx_trig_bytes"}));
  PortOut(tp.p, kCom1Lcr, 0x83);
  PortOut(tp.p, kCom1Data, 0x0C);
  PortOut(tp.p, kCom1Data + 1, 0x00);
  PortOut(tp.p, kCom1Lcr, 0x03);
  uint64_t sent = BusTimeUs(tp.p);
  PortOut(tp.p, kCom1Data, 0x42);
  SerialWait(tp.p, kCom1Lsr, 50000, true);
  EXPECT_EQ(BusTimeUs(tp.p) - sent, kCharUs + kRxFifoTimeoutCharacters * kCharUs);
  EXPECT_GE(SerialEchoLatencyUs(tp.p, kCom1Lsr), kRxFifoTimeoutCharacters * kCharUs);
  tp.p.serial.lines[0].backend.reset();  // before the model it borrows goes
}

// A device without a latency timer that refuses the request is named, and
// runs on.
TEST(AdapterModelTest, LowLatencyThatCannotBeSetIsNamed) {
  TestPlatform tp;
  AdapterModel model(AdapterModelOf(AdapterModelKind::kPl2303), {}, *tp.p.clock, tp.p.serial.notices);
  std::unique_ptr<SerialBackend> backend =
      MakeDeviceBackend("COM2", "/dev/ttyUSB1", tp.p.serial.notices, *tp.p.clock,
                        std::make_unique<Borrowed>(model, true));
  EXPECT_EQ(tp.p.serial.notices,
            (std::vector<std::string>{"COM2 = /dev/ttyUSB1: low latency could not be set"}));
  EXPECT_TRUE(model.IsOpen());
}

TEST(AdapterModelTest, AnUnknownKindIsNamedAndNothingIsAttached) {
  TestPlatform tp;
  tp.p.host.com[0] = "virtual:FTDI2";
  EXPECT_EQ(PortIn(tp.p, kCom1Msr), 0);
  EXPECT_EQ(SerialLineRefusal(tp.p, 0), "COM1 = virtual:ftdi2: no such adapter model");
  EXPECT_TRUE(TakeSerialNotices(tp.p).empty());
  EXPECT_EQ(VirtualRepeaterOf(tp.p, 0), nullptr);
  // Any case of a known kind will do.
  TestPlatform other;
  other.p.host.com[1] = "Virtual:PL2303";
  EXPECT_NE(VirtualRepeaterOf(other.p, 1), nullptr);
}

TEST(AdapterModelTest, AnFtdiThatIgnoresLowLatencyIsNamedWithItsLatencyTimer) {
  ModelRig r("ftdi-16ms");
  r.OpenLine();
  EXPECT_FALSE(r.model->LowLatency());
  std::vector<std::string> notices = TakeSerialNotices(r.p);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "COM1 latency timer 16 ms: echo 1 > /sys/class/tty/ttyUSB0/device/latency_timer");
}

// The exit guard puts a device back through the same seam: DTR drops even
// though this "device" has modem lines, and exclusive use ends.
TEST(AdapterModelTest, TheExitGuardReleasesDtrThroughTheSeam) {
  ModelRig r("ftdi");
  r.OpenLine();
  PortOut(r.p, kCom1Mcr, kMcrDtr);
  ASSERT_TRUE(r.model->Dtr());
  ASSERT_TRUE(r.model->ExclusiveSet());
  uint64_t before = r.p.clock->NowMicros();
  ExitGuardRestoreSerialDevices();
  EXPECT_FALSE(r.model->Dtr());
  EXPECT_FALSE(r.model->ExclusiveSet());
  // On the way out nothing waits for a control transfer.
  EXPECT_EQ(r.p.clock->NowMicros(), before);
}

TEST(AdapterModelTest, AnAdapterPulledOutIsNamedAndOpenedAfreshAtTheNextLineOpen) {
  ModelRig r("pl2303");
  r.OpenLine();
  TakeSerialNotices(r.p);
  ASSERT_NE(r.EchoTime(0x11), 0u);
  r.model->Unplug();
  EXPECT_EQ(r.EchoTime(0x22), 0u);
  std::vector<std::string> notices = TakeSerialNotices(r.p);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "COM1 = virtual:pl2303: device went away");
  EXPECT_EQ(r.EchoTime(0x33), 0u);  // still gone, said once
  EXPECT_TRUE(TakeSerialNotices(r.p).empty());
  r.CloseLine();
  r.model->Plug();
  r.OpenLine();
  EXPECT_TRUE(r.model->IsOpen());
  EXPECT_NE(r.EchoTime(0x44), 0u);
  EXPECT_TRUE(TakeSerialNotices(r.p).empty());
}

}  // namespace
