#include "serial/realtime.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int Policy() { return sched_getscheduler(0) & ~SCHED_RESET_ON_FORK; }

TEST(RealtimeTest, NothingChangesUnlessTheProgramWantsIt) {
  RealtimeState rt;
  EnterRealtime(rt);
  EXPECT_FALSE(rt.active);
  EXPECT_FALSE(rt.refused);
  EXPECT_EQ(Policy(), SCHED_OTHER);
}

// Granted or not, the state says what the scheduler does, and leaving puts
// the ordinary policy back; a refusal is not asked again.
TEST(RealtimeTest, ARequestRunsFifoWhenGrantedAndOrdinaryAfterwards) {
  RealtimeState rt;
  rt.wanted = true;
  // Locking all of a sanitizer build's memory would take its whole shadow.
  rt.memory_locked = true;
  EnterRealtime(rt);
  EXPECT_NE(rt.active, rt.refused);
  EXPECT_EQ(Policy(), rt.active ? SCHED_FIFO : SCHED_OTHER);
  if (rt.active) {
    EXPECT_GT(rt.priority, 0);
    EXPECT_LE(rt.priority, kBusRealtimePriority);
  }
  LeaveRealtime(rt);
  EXPECT_FALSE(rt.active);
  EXPECT_EQ(Policy(), SCHED_OTHER);
  bool refused = rt.refused;
  EnterRealtime(rt);
  EXPECT_EQ(rt.active, !refused);
  LeaveRealtime(rt);
  EXPECT_EQ(Policy(), SCHED_OTHER);
}

// A stand-in for /dev/cpu_dma_latency: what the program writes to it, and
// whether it is held open.
struct DmaFile {
  DmaFile() {
    path = (std::filesystem::temp_directory_path() /
            ("rpt-dma-" + std::to_string(getpid()))).string();
    std::ofstream(path).put('x');
  }
  ~DmaFile() { std::filesystem::remove(path); }
  // A program's state that asks, holding this file instead of the device.
  RealtimeState Wanting() const {
    RealtimeState rt;
    rt.wanted = true;
    rt.memory_locked = true;  // a sanitizer build's memory is too much to lock
    rt.dma_path = path.c_str();
    return rt;
  }
  std::string Content() {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string path;
};

// From the first open to the last close, not request by request: the
// priority and the latency hold stay across every frame of a transfer.
TEST(RealtimeTest, AnOpenLineHoldsPriorityAndWakeUpLatencyUntilTheLastClose) {
  DmaFile dma;
  RealtimeState rt = dma.Wanting();
  HoldForOpenLine(rt, true);
  EXPECT_EQ(Policy(), rt.active ? SCHED_FIFO : SCHED_OTHER);
  EXPECT_EQ(rt.dma, DmaLatency::kHeld);
  EXPECT_GE(rt.dma_fd, 0);
  EXPECT_EQ(dma.Content(), std::string(4, '\0'));  // 0 us, as a 32-bit value
  HoldForOpenLine(rt, true);  // COM2 as well
  ReleaseForClosedLine(rt);
  EXPECT_EQ(rt.dma, DmaLatency::kHeld);
  EXPECT_EQ(rt.open_lines, 1);
  ReleaseForClosedLine(rt);
  EXPECT_EQ(rt.dma_fd, -1);
  EXPECT_FALSE(rt.active);
  EXPECT_EQ(Policy(), SCHED_OTHER);
  ReleaseForClosedLine(rt);  // one close too many changes nothing
  EXPECT_EQ(rt.open_lines, 0);
}

TEST(RealtimeTest, LatencyOffOrAFileThatCannotBeOpenedHoldsNothing) {
  DmaFile dma;
  RealtimeState rt = dma.Wanting();
  HoldForOpenLine(rt, false);
  EXPECT_FALSE(rt.active);
  EXPECT_EQ(rt.dma, DmaLatency::kNotAsked);
  EXPECT_EQ(dma.Content(), "x");
  ReleaseForClosedLine(rt);
  rt.dma_path = "/nonexistent/cpu_dma_latency";
  HoldForOpenLine(rt, true);
  EXPECT_EQ(rt.dma, DmaLatency::kRefused);
  EXPECT_FALSE(TryLatencyGrants(rt).dma_latency);
  ReleaseForClosedLine(rt);
  EXPECT_EQ(Policy(), SCHED_OTHER);
}

}  // namespace
