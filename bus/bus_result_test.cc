/*
 * Checks the text for codes 0 to 11 and for four codes outside that range, and the width of each.
 */
#include "bus/bus_result.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Spelled out again here, so that a changed text in the table fails the test.
constexpr std::string_view kProtocol = "Serial Bus Failure. Protocol error. ";
constexpr std::string_view kUnknown = "Serial Bus Failure. Unknown error.  ";

TEST(BusResultTest, MessageTable) {
  struct Case {
    int16_t code;
    std::string_view message;
  };
  // The low byte of 256 is 0, so a code cut to eight bits would show up as success.
  const Case cases[] = {
      {0, "Programming Complete                "},
      {1, kProtocol}, {2, kProtocol}, {3, kProtocol}, {4, kProtocol},
      {5, "Serial Bus Failure. Bus timeout.    "},
      {6, kProtocol},
      {7, "Serial Bus Failure. Busy line locked"},
      {8, "Serial Bus Failure. Power fault.    "},
      {9, kProtocol},
      {10, "EEPROM Data Checksum Corrupted !    "},
      {11, "Unexpected Program Bug Error (Ha)!  "},
      {12, kUnknown}, {-1, kUnknown}, {-32768, kUnknown}, {256, kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BusResultMessage(c.code), c.message) << c.code;
    EXPECT_EQ(BusResultMessage(c.code).size(), 36u) << c.code;
  }
}

}  // namespace
