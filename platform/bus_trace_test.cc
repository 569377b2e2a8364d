#include "platform/bus_trace.h"

#include <gtest/gtest.h>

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
  BusTraceTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rpttrace.XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  ~BusTraceTest() override { std::filesystem::remove_all(dir); }
  std::string dir;
  std::vector<std::string> notices;
};

TEST_F(BusTraceTest, LinesAreAppendedWithTimeAndEvent) {
  std::string path = dir + "/trace.txt";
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
  EXPECT_EQ(trace.file, nullptr);
  EXPECT_TRUE(notices.empty());
}

TEST_F(BusTraceTest, AFileThatCannotBeOpenedIsNamedOnce) {
  BusTrace trace{dir + "/missing/trace.txt"};
  TraceEvent(trace, 0, "OPEN 9600 8N1", notices);
  TraceByte(trace, 10, "TX", 0x00, notices);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].rfind("TRACE = " + dir + "/missing/trace.txt: ", 0), 0u);
}

}  // namespace
