/*
 * Checks the serial device backend from the program's side: register reads and writes on a
 * Platform go in at the UART and come out as bytes, termios settings or refusals on a kernel
 * pseudo-terminal. Closing the divisor latch is what sets up the line or puts it back, so most
 * tests start with OpenLine and then look at the master, a second descriptor or the refusal text.
 * The device path has to be in host.com before the first register access, because that access
 * opens the device.
 */
#include "serial/serial_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/serial_device_errors.h"
#include "serial/serial_port.h"
#include "tests/harness/test_platform.h"

namespace {

constexpr uint16_t kData = kCom1Base + kUartData;
constexpr uint16_t kLcr = kCom1Base + kUartLcr;
constexpr uint16_t kLsr = kCom1Base + kUartLsr;
constexpr uint16_t kMsr = kCom1Base + kUartMsr;
constexpr uint16_t kMcr = kCom1Base + kUartMcr;

// A pseudo-terminal pair: the program opens the slave as its "device", the
// test plays the far end on the master.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave can't be opened until it is granted and unlocked. If a step fails, slave stays
    // empty, which the tests assert on before they use it.
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) slave = ptsname(master);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  // Waits a little for the program's byte (the kernel moves it at once).
  int ReadByte() {
    pollfd pfd{master, POLLIN, 0};
    // Gives up after 2 seconds with -1, which no received byte (0 to 255) can equal.
    if (poll(&pfd, 1, 2000) != 1) return -1;
    uint8_t b = 0;
    return read(master, &b, 1) == 1 ? b : -1;
  }
  int master = -1;
  std::string slave;
};

// "in use by platform_serial (PID 4242)": this test binary, as the system
// names the holder of a lock it took.
std::string HeldByThisTest() {
  std::ifstream in("/proc/self/comm");
  std::string comm;
  std::getline(in, comm);
  return "in use by " + comm + " (PID " + std::to_string(getpid()) + ")";
}

// LCR bit 7 turns the data port and the one after it into the divisor latch, so both halves must
// be written before 0x03 clears the bit. Divisor 0x000C is 12, and 115200 / 12 gives 9600 baud,
// 8N1.
void OpenLine(Platform& p) {
  PortOut(p, kLcr, 0x83);
  PortOut(p, kData, 0x0C);
  PortOut(p, kData + 1, 0x00);
  PortOut(p, kLcr, 0x03);
}

// Writes only the low half; the high half is still 0 from OpenLine. The divisor is then 0x30 = 48,
// or 2400 baud, which leaves the bus setting and so counts as putting the line back.
void CloseLine(Platform& p) {
  PortOut(p, kLcr, 0x83);
  PortOut(p, kData, 0x30);
  PortOut(p, kLcr, 0x03);
}

struct SerialDeviceTest : ::testing::Test {
  void SetUp() override {
    ASSERT_FALSE(pty.slave.empty());
    p.host.com[0] = pty.slave;
  }
  // Declared before tp so that it is destroyed after it: the backend restores and closes the slave
  // while the master is still open.
  Pty pty;
  TestPlatform tp;
  Platform& p = tp.p;
};

TEST_F(SerialDeviceTest, BytesGoBothWaysThroughThePtyWithoutModemLines) {
  OpenLine(p);
  std::vector<std::string> notices = TakeSerialNotices(p);
  // Just one, because a pty also lacks the serial settings AskLowLatency reads, and that returns
  // without a notice.
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "COM1 = " + pty.slave + ": no modem lines, the busy line reads free");

  PortOut(p, kMcr, kMcrDtr);
  EXPECT_EQ(PortIn(p, kMsr) & kMsrRing, 0);  // no RI to read: free
  PortOut(p, kData, 0xA5);
  EXPECT_EQ(pty.ReadByte(), 0xA5);

  EXPECT_EQ(PortIn(p, kLsr) & kLsrDataReady, 0);
  uint8_t reply[] = {0x01, 0xFF};
  ASSERT_EQ(write(pty.master, reply, 2), 2);
  uint64_t before = BusTimeUs(p);
  SerialWait(p, kLsr, 2'000'000, true);
  ASSERT_EQ(PortIn(p, kLsr) & kLsrDataReady, kLsrDataReady);
  EXPECT_LT(BusTimeUs(p) - before, 2'000'000u);
  EXPECT_EQ(PortIn(p, kData), 0x01);
  // Bytes queue in the device rather than overrun the receive buffer.
  EXPECT_EQ(PortIn(p, kLsr) & (kLsrDataReady | kLsrOverrun), kLsrDataReady);
  EXPECT_EQ(PortIn(p, kData), 0xFF);
  EXPECT_TRUE(TakeSerialNotices(p).empty());  // said once
}

TEST_F(SerialDeviceTest, LineIsRawAtTheBusSpeedAndPutBackOnClose) {
  // Opened before the program takes exclusive use, which would refuse a later open to all but
  // root. Termios belongs to the terminal, not the descriptor, so the probe sees what the program
  // sets.
  int probe = open(pty.slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(probe, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(probe, &before), 0);
  OpenLine(p);
  termios during{};
  ASSERT_EQ(tcgetattr(probe, &during), 0);
  EXPECT_EQ(cfgetospeed(&during), B9600);
  EXPECT_EQ(during.c_lflag & ICANON, 0u);
  EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_NE(during.c_cflag & HUPCL, 0u);
  CloseLine(p);
  termios after{};
  ASSERT_EQ(tcgetattr(probe, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  close(probe);
}

TEST_F(SerialDeviceTest, ASecondUserIsRefusedAndTheHolderNamed) {
  OpenLine(p);
  EXPECT_EQ(SerialLineRefusal(p, 0), "");
  TestPlatform other;
  other.p.host.com[0] = pty.slave;
  OpenLine(other.p);
  // Root passes exclusive use; the flock stops it, and the system names
  // who holds that: this very test.
  EXPECT_EQ(SerialLineRefusal(other.p, 0), "COM1 = " + pty.slave + ": " + HeldByThisTest());
  EXPECT_TRUE(TakeSerialNotices(other.p).empty());  // a refusal, not a notice
  // It then behaves as a port with nothing attached.
  PortOut(other.p, kData, 0x42);
  SerialWait(other.p, kLsr, 20000, true);
  EXPECT_EQ(PortIn(other.p, kLsr) & kLsrDataReady, 0);
  pollfd pfd{pty.master, POLLIN, 0};
  // The refused port has no descriptor, so 0x42 was dropped. The first platform still holds the
  // slave open, which keeps a hang-up from waking this poll.
  EXPECT_EQ(poll(&pfd, 1, 0), 0);
}

TEST_F(SerialDeviceTest, TheDeviceIsFreeAgainOnceTheProgramEnds) {
  {
    TestPlatform first;
    first.p.host.com[0] = pty.slave;
    OpenLine(first.p);
  }
  OpenLine(p);
  for (const std::string& n : TakeSerialNotices(p)) EXPECT_EQ(n.find("in use"), std::string::npos) << n;
  PortOut(p, kData, 0x5A);
  EXPECT_EQ(pty.ReadByte(), 0x5A);
}

TEST(SerialDeviceOpenTest, ADeviceThatCannotBeOpenedIsNamedWithTheReason) {
  std::string pattern = (std::filesystem::temp_directory_path() / "rptdev.XXXXXX").string();
  std::string dir = mkdtemp(pattern.data());
  std::string plain = dir + "/plain";
  std::ofstream(plain) << "x";
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {dir + "/ttyNONE", "no such device"},
      {plain, "not a serial device"},
      {dir, "not a serial device"},
  };
  for (const Case& c : cases) {
    TestPlatform tp;
    tp.p.host.com[1] = c.path;
    // One register read is enough to open the device; no line set-up is needed to get the refusal.
    PortIn(tp.p, kCom2Base + kUartLsr);
    EXPECT_EQ(SerialLineRefusal(tp.p, 1), "COM2 = " + c.path + ": " + c.reason);
    EXPECT_TRUE(TakeSerialNotices(tp.p).empty()) << c.path;
    EXPECT_EQ(PortIn(tp.p, kCom2Base + kUartMsr), 0);
  }
  std::filesystem::remove_all(dir);
  EXPECT_EQ(DeviceErrorText(EACCES), "permission denied");
  EXPECT_EQ(DeviceErrorText(EBUSY), "in use by another program");
  EXPECT_EQ(DeviceOpenError(EACCES).code(), StatusCode::kDenied);
  EXPECT_EQ(DeviceOpenError(ENOTTY).code(), StatusCode::kUnusable);
  EXPECT_EQ(DeviceOpenError(ENOTTY).reason(), "not a serial device");
}

TEST(SerialDeviceOpenTest, OpeningIsTriedAgainAfterTheLineWasPutBack) {
  std::string pattern = (std::filesystem::temp_directory_path() / "rptdev.XXXXXX").string();
  std::string dir = mkdtemp(pattern.data());
  Pty pty;
  ASSERT_FALSE(pty.slave.empty());
  std::string link = dir + "/ttyLATER";
  TestPlatform tp;
  tp.p.host.com[0] = link;
  OpenLine(tp.p);
  EXPECT_EQ(SerialLineRefusal(tp.p, 0), "COM1 = " + link + ": no such device");
  // With no device open, kClose only sets retry_; the next kOpen sees it and calls Open again,
  // which clears the old refusal first.
  CloseLine(tp.p);
  std::filesystem::create_symlink(pty.slave, link);  // the adapter is plugged in
  OpenLine(tp.p);
  EXPECT_EQ(SerialLineRefusal(tp.p, 0), "");
  PortOut(tp.p, kData, 0x33);
  EXPECT_EQ(pty.ReadByte(), 0x33);
  std::filesystem::remove_all(dir);
}

}  // namespace
