/*
 * Runs the trace functions on real files and compares what reaches the disk and what lands in
 * notices. The fixture gives each test its own temporary directory and an empty notices list, so
 * no test sees another's output.
 */
#include "platform/bus_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened also gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct BusTraceTest : ::testing::Test {
  BusTraceTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rpttrace.XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
    dir = mkdtemp(pattern.data());
  }
  ~BusTraceTest() override { std::filesystem::remove_all(dir); }
  std::string dir;
  std::vector<std::string> notices;
};

TEST_F(BusTraceTest, LinesAreAppendedWithTimeAndEvent) {
  std::string path = dir + "/trace.txt";
  // The temporary stream closes at the end of this statement, so its text is on disk before the
  // trace appends.
  std::ofstream(path) << "earlier run\n";
  BusTrace trace{path};
  TraceEvent(trace, 0, "OPEN 9600 8N1", notices);
  TraceByte(trace, 1731, "TX", 0x0A, notices);
  TraceByte(trace, 2773, "RX", 0xF0, notices);
  TraceEvent(trace, 15100, "CLOSE", notices);
  CloseTrace(trace);
  EXPECT_EQ(Slurp(path), "earlier run\n0 OPEN 9600 8N1\n1731 TX 0A\n2773 RX F0\n15100 CLOSE\n");
  EXPECT_TRUE(notices.empty());
}

TEST_F(BusTraceTest, NoPathNoTrace) {
  BusTrace trace;
  TraceEvent(trace, 0, "CLOSE", notices);
  EXPECT_EQ(trace.fd, -1);
  EXPECT_TRUE(notices.empty());
}

TEST_F(BusTraceTest, AFileThatCannotBeOpenedIsNamedOnce) {
  // Opening for append creates a file but not its parent directory, so the open fails.
  BusTrace trace{dir + "/missing/trace.txt"};
  TraceEvent(trace, 0, "OPEN 9600 8N1", notices);
  TraceByte(trace, 10, "TX", 0x00, notices);
  ASSERT_EQ(notices.size(), 1u);
  // Only the start is compared, since the system's error text follows.
  EXPECT_EQ(notices[0].rfind("TRACE = " + dir + "/missing/trace.txt: ", 0), 0u);
}

TEST_F(BusTraceTest, LinesStayInMemoryUntilFlushedAndThenStandWhole) {
  std::string path = dir + "/trace.txt";
  BusTrace trace{path};
  TraceEvent(trace, 0, "OPEN 9600 8N1", notices);
  EXPECT_EQ(Slurp(path), "");
  FlushTrace(trace);
  EXPECT_EQ(Slurp(path), "0 OPEN 9600 8N1\n");
  // More than the buffer holds goes out by itself, in whole lines.
  for (int i = 0; i < 5000; ++i) TraceByte(trace, 10, "TX", 0x55, notices);
  std::string part = Slurp(path);
  EXPECT_GT(part.size(), kTraceBufferBytes / 2);
  EXPECT_EQ(part.back(), '\n');
  CloseTrace(trace);
  // The OPEN line is 16 bytes with its line end and each "10 TX 55" line is 9, so 45016 in all.
  EXPECT_EQ(Slurp(path).size(), 16 + 5000 * 9u);
  EXPECT_TRUE(notices.empty());
}

TEST_F(BusTraceTest, AFailedWriteIsNamedOnceAndEndsTheTrace) {
  // This device opens normally but refuses the data, which gets past the open to the write
  // failure.
  BusTrace trace{"/dev/full"};
  TraceEvent(trace, 0, "OPEN 9600 8N1", notices);
  FlushTrace(trace);
  EXPECT_TRUE(notices.empty());
  TraceByte(trace, 10, "TX", 0x00, notices);
  TraceByte(trace, 20, "TX", 0x00, notices);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "TRACE = /dev/full: cannot write");
  EXPECT_EQ(trace.fd, -1);
}

}  // namespace
