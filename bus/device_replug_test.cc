// A serial device that goes away in the middle of a transfer and comes back
// under the same stable name, as a USB adapter behind /dev/serial/by-id does
// when it is pulled out and plugged in again. A pseudo-terminal stands in
// for the adapter; a thread on its master side echoes every byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bus/bus_test_fixture.h"
#include "bus/bus_report.h"
#include "bus/codeplug_transfer.h"

namespace {

// The far side: echoes what the program sends, keeps it, and hangs up (its
// master side closed) after hang_up_after bytes.
class EchoingPty {
 public:
  explicit EchoingPty(size_t hang_up_after = SIZE_MAX) : limit_(hang_up_after) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) slave = ptsname(master_);
    thread_ = std::thread([this] { Run(); });
  }
  ~EchoingPty() {
    stop_ = true;
    thread_.join();
    if (master_ >= 0) close(master_);
  }
  std::vector<uint8_t> Heard() {
    std::lock_guard<std::mutex> lock(mutex_);
    return heard_;
  }

  std::string slave;

 private:
  void Run() {
    while (!stop_) {
      pollfd pfd{master_, POLLIN, 0};
      if (poll(&pfd, 1, 10) <= 0 || (pfd.revents & POLLIN) == 0) continue;
      uint8_t b = 0;
      if (read(master_, &b, 1) != 1) continue;
      size_t heard = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        heard_.push_back(b);
        heard = heard_.size();
      }
      if (write(master_, &b, 1) != 1) continue;
      if (heard >= limit_) {
        close(master_);
        master_ = -1;
        return;
      }
    }
  }

  int master_ = -1;
  size_t limit_;
  std::mutex mutex_;
  std::vector<uint8_t> heard_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Recorder final : BusReport {
  void Notice(std::string_view text) override { notices.emplace_back(text); }
  void TransferFailed(int16_t code) override { failures.push_back(code); }
  std::vector<std::string> notices;
  std::vector<int16_t> failures;
};

struct ReplugTest : ::testing::Test {
  ReplugTest() {
    InitCodeplugBlocks(im, 0, kLastBlock, 0, kBlockSize - 1);
    link = f.dir + "/ttyREPEATER";
    p.host.com[0] = link;
    bus.report = &report;
  }
  // The stable name points at this device now.
  void PlugIn(const EchoingPty& device) {
    std::string fresh = link + ".new";
    std::filesystem::create_symlink(device.slave, fresh);
    std::filesystem::rename(fresh, link);
  }
  bool Program() { return RunCodeplugTransfer(p, bus, im, TransferDirection::kProgram, version); }

  BusFixture f;
  Platform& p = f.p;
  Recorder report;
  BusVariables bus{0, {}, 0x0101, nullptr};
  CodeplugImage im;
  ControllerVersion version;
  std::string link;
};

TEST_F(ReplugTest, AfterTheDeviceWentAwayTheNextTransferFindsItAgain) {
  {
    EchoingPty first(5 * 20);  // gone after twenty frames
    ASSERT_FALSE(first.slave.empty());
    PlugIn(first);
    EXPECT_FALSE(Program());
    EXPECT_EQ(report.failures, (std::vector<int16_t>{kBusNoEcho}));
  }
  const std::string gone = "COM1 = " + link + ": device went away";
  EXPECT_NE(std::find(report.notices.begin(), report.notices.end(), gone), report.notices.end())
      << ::testing::PrintToString(report.notices);

  EchoingPty second;
  ASSERT_FALSE(second.slave.empty());
  PlugIn(second);
  report = {};
  EXPECT_TRUE(Program());
  EXPECT_TRUE(report.failures.empty());
  // Every frame of the second transfer reached the new device.
  std::vector<uint8_t> tx = f.Transmitted();
  std::vector<uint8_t> heard = second.Heard();
  ASSERT_EQ(heard.size(), (2u + 64u) * 5u);
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), tx.end() - static_cast<long>(heard.size())));
}

}  // namespace
