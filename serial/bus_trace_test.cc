/*
 * Runs the bus trace against files in a temporary folder and checks what ends up on disk and which
 * notices are given. Lines enter through TraceEvent and TraceByte, wait in memory, and reach the
 * file on a flush, on close or when the buffer fills. The cases that could kill or block the
 * process run in a child, which reports through its exit code.
 */
#include "serial/bus_trace.h"
#include "tests/harness/temp_folder.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct BusTraceTest : ::testing::Test {
  TempFolder folder{"rpttrace"};
  std::string dir = folder.path;
  std::vector<std::string> notices;
};

TEST_F(BusTraceTest, LinesAreAppendedWithTimeAndEvent) {
  std::string path = dir + "/trace.txt";
  // The temporary stream closes at the end of this statement, so the earlier line is on disk
  // before the trace opens the file.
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
  BusTrace trace{dir + "/missing/trace.txt"};
  TraceEvent(trace, 0, "OPEN 9600 8N1", notices);
  TraceByte(trace, 10, "TX", 0x00, notices);
  ASSERT_EQ(notices.size(), 1u);
  // rfind from position 0 is a prefix test: whatever reason follows the last colon is left open.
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
  // The OPEN line is 16 bytes with its newline and each "10 TX 55" line is 9, so 16 + 45000 =
  // 45016 bytes prove that nothing was lost or doubled between the automatic writes and the close.
  EXPECT_EQ(Slurp(path).size(), 16 + 5000 * 9u);
  EXPECT_TRUE(notices.empty());
}

// The file may grow by its first line only, as a full disk would allow.
TEST_F(BusTraceTest, AFailedWriteIsNamedOnceAndEndsTheTrace) {
  const std::string path = dir + "/trace.txt";
  // The size limit and the ignored signal stay in the child. Unless SIGXFSZ is ignored, a write
  // past the limit would kill the process instead of failing. The limit of 16 bytes is exactly the
  // first line, so the second flush fails; FlushTrace takes no notices, so the next event has to
  // name the failure, and the one after it must add nothing.
  EXPECT_EXIT(
      {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 16;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        BusTrace trace{path};
        TraceEvent(trace, 0, "OPEN 9600 8N1", notices);
        FlushTrace(trace);
        bool first_written = notices.empty();
        TraceByte(trace, 10, "TX", 0x00, notices);
        FlushTrace(trace);
        TraceByte(trace, 20, "TX", 0x00, notices);
        TraceByte(trace, 30, "TX", 0x00, notices);
        bool named_once = notices.size() == 1u && notices[0] == "TRACE = " + path + ": cannot write";
        std::_Exit(first_written && named_once && trace.fd == -1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Slurp(path), "0 OPEN 9600 8N1\n");
}

// Opened the way the file layer opens its files: a FIFO would hold the open
// until some reader came, and neither it nor a device is a trace file.
TEST_F(BusTraceTest, AFifoOrADeviceIsNamedAndNeverWaitedFor) {
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // An open that waited for a reader would be ended by the alarm after 10 seconds, and death by
  // SIGALRM fails the exit code check.
  EXPECT_EXIT(
      {
        ::alarm(10);
        BusTrace trace{fifo};
        TraceEvent(trace, 0, "OPEN 9600 8N1", notices);
        BusTrace device{"/dev/null"};
        TraceEvent(device, 0, "OPEN 9600 8N1", notices);
        for (const std::string& n : notices) std::fprintf(stderr, "%s\n", n.c_str());
        std::_Exit(notices.size() == 2u && trace.fd == -1 && device.fd == -1 ? 0 : 1);
      },
      testing::ExitedWithCode(0),
      "TRACE = .*/fifo: not a regular file \\(a FIFO\\)\n"
      "TRACE = /dev/null: not a regular file \\(a character device\\)");
}

}  // namespace
