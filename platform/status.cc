/*
 * Turns a host errno into a Status: a table gives the kind of failure, and strerror the words
 * unless the caller brings its own.
 */
#include "platform/status.h"

#include <cerrno>
#include <cstring>

namespace {

struct ErrnoKind {
  int err;
  StatusCode code;
};

constexpr ErrnoKind kErrnoKinds[] = {
    {ENOENT, StatusCode::kNotFound}, {ENOTDIR, StatusCode::kNotFound},
    {ENXIO, StatusCode::kNotFound},  {ENODEV, StatusCode::kNotFound},
    {EACCES, StatusCode::kDenied},   {EPERM, StatusCode::kDenied},
    {EROFS, StatusCode::kDenied},    {EEXIST, StatusCode::kExists},
    {EISDIR, StatusCode::kNotRegular}, {EBUSY, StatusCode::kBusy},
    {EWOULDBLOCK, StatusCode::kBusy}, {ENOSPC, StatusCode::kNoSpace},
    {EDQUOT, StatusCode::kNoSpace},  {ENOTTY, StatusCode::kUnusable},
    {EFBIG, StatusCode::kTooLarge},
};

}  // namespace

StatusCode StatusCodeForErrno(int err) {
  if (err == 0) return StatusCode::kOk;
  for (const ErrnoKind& k : kErrnoKinds) {
    if (k.err == err) return k.code;
  }
  // An errno the table does not list, such as EIO, is still a failure.
  return StatusCode::kFailed;
}

Status Status::FromErrno(int err) { return FromErrno(err, std::strerror(err)); }

Status Status::FromErrno(int err, std::string reason) {
  // With 0 even a reason the caller gave is dropped, so success carries no words.
  if (err == 0) return Status();
  return Status(StatusCodeForErrno(err), std::move(reason), err);
}
