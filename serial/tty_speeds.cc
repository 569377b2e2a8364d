/*
 * One table pairs each baud with its termios code and is searched both ways: by smallest distance
 * for a baud, by equality for a code.
 */
#include "serial/tty_speeds.h"

#include <array>

namespace {

struct Speed {
  uint32_t baud;
  speed_t code;
};

constexpr std::array<Speed, 17> kSpeeds = {{
    {50, B50}, {75, B75}, {110, B110}, {134, B134}, {150, B150}, {200, B200},
    {300, B300}, {600, B600}, {1200, B1200}, {1800, B1800}, {2400, B2400},
    {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200},
}};

}  // namespace

speed_t NearestTtySpeed(uint32_t baud) {
  const Speed* best = &kSpeeds[0];
  for (const Speed& s : kSpeeds) {
    auto distance = [baud](uint32_t b) { return b > baud ? b - baud : baud - b; };
    // A tie keeps the earlier, slower entry: 14400 is 4800 away from both 9600 and 19200 and gives
    // B9600.
    if (distance(s.baud) < distance(best->baud)) best = &s;
  }
  return best->code;
}

uint32_t BaudOfTtySpeed(speed_t code) {
  for (const Speed& s : kSpeeds) {
    if (s.code == code) return s.baud;
  }
  return 9600;
}
