/*
 * Opens a path through OpenRegularFile, reads it in chunks up to one byte past the bound, and
 * reports the outcome as a BoundedRead. The other two functions turn that outcome into words or a
 * Status. They need the same max_bytes as the read, since the outcome does not carry it.
 */
#include "platform/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"

BoundedRead ReadBoundedFile(const std::string& path, size_t max_bytes, std::string& out) {
  out.clear();
  RegularFile opened = OpenRegularFile(path, O_RDONLY);
  // Tested before fd, so that a refused file is reported by its type and not by an errno.
  if (opened.not_regular != 0) return {BoundedReadStatus::kNotRegular, 0, opened.not_regular};
  if (opened.fd < 0) {
    const int err = opened.status.sys_errno();
    return {err == ENOENT ? BoundedReadStatus::kMissing : BoundedReadStatus::kFailed, err};
  }
  const int fd = opened.fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first because close may overwrite errno.
    int err = errno;
    ::close(fd);
    return {BoundedReadStatus::kFailed, err};
  }
  // One byte past the bound tells a file of exactly max_bytes from a larger
  // one; the size from fstat only says how much to make room for.
  size_t room = static_cast<size_t>(st.st_size) < max_bytes ? static_cast<size_t>(st.st_size) : max_bytes;
  out.reserve(room + 1);
  char chunk[4096];
  BoundedRead result;
  while (out.size() <= max_bytes) {
    // With max_bytes 10 and nothing read, want is 11, so out never grows past max_bytes + 1.
    size_t want = std::min(sizeof chunk, max_bytes + 1 - out.size());
    ssize_t n = ::read(fd, chunk, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Bytes read before the failure stay in out, so a caller must go by the status.
      result = {BoundedReadStatus::kFailed, errno};
      break;
    }
    if (n == 0) break;
    out.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  if (result.status == BoundedReadStatus::kOk && out.size() > max_bytes) {
    // The extra byte has done its work and is dropped.
    out.resize(max_bytes);
    result.status = BoundedReadStatus::kTooLarge;
  }
  return result;
}

std::string BoundedReadReason(const BoundedRead& r, size_t max_bytes) {
  switch (r.status) {
    case BoundedReadStatus::kOk:
      return "";
    case BoundedReadStatus::kNotRegular:
      return NotRegularText(r.not_regular);
    case BoundedReadStatus::kTooLarge:
      return "larger than " + std::to_string(max_bytes) + " bytes";
    case BoundedReadStatus::kMissing:
    case BoundedReadStatus::kFailed:
      break;
  }
  return std::strerror(r.error);
}

Status BoundedReadResult(const BoundedRead& r, size_t max_bytes) {
  switch (r.status) {
    case BoundedReadStatus::kOk:
      return Status::Ok();
    case BoundedReadStatus::kNotRegular:
      return Status::Error(StatusCode::kNotRegular, BoundedReadReason(r, max_bytes));
    case BoundedReadStatus::kTooLarge:
      return Status::Error(StatusCode::kTooLarge, BoundedReadReason(r, max_bytes));
    case BoundedReadStatus::kMissing:
    case BoundedReadStatus::kFailed:
      break;
  }
  return Status::FromErrno(r.error);
}
