/*
 * Turns errno values from a serial device into words, a Status, or the answer to whether the
 * device has gone. The two tables answer separate questions: ENODEV is both "no such device" and
 * gone, while EIO means gone but takes its words from strerror.
 */
#include "platform/serial_device_errors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

struct ErrorText {
  int error;
  const char* text;
};

constexpr std::array<ErrorText, 9> kErrorTexts = {{
    {EACCES, "permission denied"},
    {EPERM, "permission denied"},
    {ENOENT, "no such device"},
    {ENXIO, "no such device"},
    {ENODEV, "no such device"},
    {EBUSY, "in use by another program"},
    {EWOULDBLOCK, "in use by another program"},
    {ENOTTY, "not a serial device"},
    {EISDIR, "not a serial device"},
}};

// What a call fails with once the device has gone: a hung-up tty gives EIO,
// an unplugged USB adapter ENODEV or ENXIO.
constexpr std::array<int, 3> kGoneErrors = {EIO, ENODEV, ENXIO};

}  // namespace

bool DeviceGone(int error) {
  return std::find(kGoneErrors.begin(), kGoneErrors.end(), error) != kGoneErrors.end();
}

Status DeviceOpenError(int error) {
  return Status::Error(StatusCodeForErrno(error), DeviceErrorText(error), error);
}

std::string DeviceErrorText(int error) {
  for (const ErrorText& e : kErrorTexts) {
    if (e.error == error) return e.text;
  }
  std::string text = std::strerror(error);
  // tolower is defined only for unsigned char values and EOF, hence the cast; the rest of the text
  // keeps its case.
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}
