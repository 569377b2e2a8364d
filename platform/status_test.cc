/*
 * Checks that a Status keeps what it was made with, and that one made from an errno gets the right
 * kind and words.
 */
#include "platform/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

TEST(Status, SuccessHoldsNothing) {
  Status s;
  EXPECT_TRUE(s.ok());
  EXPECT_EQ(s.code(), StatusCode::kOk);
  EXPECT_EQ(s.sys_errno(), 0);
  EXPECT_TRUE(s.reason().empty());
  EXPECT_TRUE(Status::Ok().ok());
  // An errno of 0 must not pick up strerror's text for "no error" as a failure.
  EXPECT_TRUE(Status::FromErrno(0).ok());
}

TEST(Status, ErrorKeepsCodeReasonAndErrno) {
  Status s = Status::Error(StatusCode::kBusy, "in use by minicom (PID 4242)", EBUSY);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.code(), StatusCode::kBusy);
  EXPECT_EQ(s.sys_errno(), EBUSY);
  EXPECT_EQ(s.reason(), "in use by minicom (PID 4242)");
  Status copy = s;
  EXPECT_EQ(copy.reason(), s.reason());
}

TEST(Status, ErrnoGivesKindAndHostText) {
  // EIO and EINVAL are not in the errno table, so they show the fallback to kFailed.
  struct Case {
    int err;
    StatusCode code;
  };
  const Case cases[] = {
      {ENOENT, StatusCode::kNotFound}, {EACCES, StatusCode::kDenied},
      {EPERM, StatusCode::kDenied},    {EEXIST, StatusCode::kExists},
      {EISDIR, StatusCode::kNotRegular}, {EBUSY, StatusCode::kBusy},
      {ENOSPC, StatusCode::kNoSpace},  {ENOTTY, StatusCode::kUnusable},
      {EIO, StatusCode::kFailed},      {EINVAL, StatusCode::kFailed},
  };
  for (const Case& c : cases) {
    Status s = Status::FromErrno(c.err);
    EXPECT_EQ(s.code(), c.code) << c.err;
    EXPECT_EQ(s.sys_errno(), c.err);
    EXPECT_EQ(s.reason(), std::strerror(c.err));
  }
  // The caller's words replace the host's text, but the kind still comes from the errno.
  EXPECT_EQ(Status::FromErrno(EACCES, "read-only").reason(), "read-only");
  EXPECT_EQ(Status::FromErrno(EACCES, "read-only").code(), StatusCode::kDenied);
}
