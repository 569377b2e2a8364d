#include "repeater/adapter_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/exit_guard.h"
#include "platform/serial_device.h"
#include "platform/serial_port.h"
#include "repeater/virtual_backend.h"
#include "tests/harness/test_platform.h"

namespace {

constexpr uint16_t kData = kCom1Base + kUartData;
constexpr uint16_t kLcr = kCom1Base + kUartLcr;
constexpr uint16_t kLsr = kCom1Base + kUartLsr;
constexpr uint16_t kMsr = kCom1Base + kUartMsr;
constexpr uint16_t kMcr = kCom1Base + kUartMcr;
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
    PortOut(p, kLcr, 0x83);
    PortOut(p, kData, 0x0C);
    PortOut(p, kData + 1, 0x00);
    PortOut(p, kLcr, 0x03);
  }
  void CloseLine() {
    PortOut(p, kLcr, 0x83);
    PortOut(p, kData, 0x30);
    PortOut(p, kLcr, 0x03);
  }
  uint64_t Now() const { return BusTimeUs(p); }
  bool Ring() { return (PortIn(p, kMsr) & kMsrRing) != 0; }
  // Sends a byte and waits for what comes back; the bus time it came, or 0.
  uint64_t EchoTime(uint8_t byte) {
    PortOut(p, kData, byte);
    SerialWait(p, kLsr, 50000, true);
    if ((PortIn(p, kLsr) & kLsrDataReady) == 0) return 0;
    uint64_t at = Now();
    EXPECT_EQ(PortIn(p, kData), byte);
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

// How long after it was sent each kind hands the host a byte's echo, and
// what a DTR write costs.
TEST(AdapterModelTest, EchoesAndDtrWritesTakeEachKindsTime) {
  struct Case {
    const char* kind;
    uint64_t dtr_us;
    uint64_t echo_after_us;  // from the write; -1: depends on the tick, see below
  };
  const Case cases[] = {
      {"ideal", 0, kCharUs},       {"cp210x", 1000, kCharUs + 500}, {"pl2303", 1000, kCharUs + 500},
      {"ch341", 1000, kCharUs + 500}, {"cdc-acm", 1000, kCharUs + 500},
  };
  for (const Case& c : cases) {
    ModelRig r(c.kind);
    r.OpenLine();
    uint64_t before = r.Now();
    PortOut(r.p, kMcr, kMcrDtr);
    EXPECT_EQ(r.Now() - before, c.dtr_us) << c.kind;
    EXPECT_TRUE(r.model->Dtr());
    uint64_t sent = r.Now();
    EXPECT_EQ(r.EchoTime(0x5A) - sent, c.echo_after_us) << c.kind;
  }
  // An FTDI chip sends what it holds at each tick of its latency timer:
  // 1 ms once low latency was asked for, 16 ms when the request is ignored.
  for (auto [kind, tick] : {std::pair{"ftdi", 1000}, std::pair{"ftdi-16ms", 16000}}) {
    ModelRig r(kind);
    r.OpenLine();
    uint64_t sent = r.Now();
    uint64_t echo = r.EchoTime(0x5A);
    ASSERT_NE(echo, 0u) << kind;
    EXPECT_EQ(echo % static_cast<uint64_t>(tick), 0u) << kind;
    EXPECT_GE(echo, sent + kCharUs) << kind;
    EXPECT_LT(echo, sent + kCharUs + static_cast<uint64_t>(tick)) << kind;
  }
}

TEST(AdapterModelTest, ALiveAdapterShowsTheLineAtOnceButEachLookTakesAMillisecond) {
  for (const char* kind : {"ftdi", "cp210x"}) {
    ModelRig r(kind);
    r.OpenLine();
    EXPECT_FALSE(r.Ring());
    PortOut(r.p, kMcr, kMcrDtr);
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
    PortOut(r.p, kMcr, kMcrDtr);
    uint64_t raised = r.Now();
    EXPECT_FALSE(r.Ring()) << kind;
    SerialWait(r.p, kLsr, static_cast<uint32_t>(raised + 999 - r.Now()), false);
    EXPECT_FALSE(r.Ring()) << kind;
    SerialWait(r.p, kLsr, 1, false);
    EXPECT_TRUE(r.Ring()) << kind;
  }
}

TEST(AdapterModelTest, ACdcAcmAdapterNeverShowsTheBusyLine) {
  VirtualSettings stuck;
  stuck.busy = VirtualBusy::kStuck;
  ModelRig r("cdc-acm", stuck);
  r.OpenLine();
  SerialWait(r.p, kLsr, 5000, false);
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
    PortOut(r.p, kMcr, kMcrDtr);
    SerialWait(r.p, kLsr, 5000, false);
    PortOut(r.p, kMcr, 0);
    uint64_t released = r.Now();
    SerialAwaitLineReport(r.p, kMsr);
    EXPECT_EQ(r.Now() - released, c.wait_us) << c.kind;
    EXPECT_FALSE(r.Ring()) << c.kind;
  }
  // When another station holds the line our release changes nothing; the
  // wait gives up after a few milliseconds and the line reads busy.
  VirtualSettings stuck;
  stuck.busy = VirtualBusy::kStuck;
  ModelRig r("pl2303", stuck);
  r.OpenLine();
  PortOut(r.p, kMcr, kMcrDtr);
  SerialWait(r.p, kLsr, 5000, false);
  PortOut(r.p, kMcr, 0);
  uint64_t released = r.Now();
  SerialAwaitLineReport(r.p, kMsr);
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
  EXPECT_EQ(PortIn(tp.p, kMsr), 0);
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
  PortOut(r.p, kMcr, kMcrDtr);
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
