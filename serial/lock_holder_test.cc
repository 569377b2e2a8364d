/*
 * Tests the lookup of a lock's holder on made-up listings, then on the running host with a flock
 * this process takes itself, and last the wording built from PID and name.
 */
#include "serial/lock_holder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(FlockHolder, IsTheFlockOfThatFileInTheListing) {
  const dev_t dev = makedev(0xfe, 0x00);
  const std::string listing =
      "1: POSIX  ADVISORY  WRITE 111 fe:00:777 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 222 fe:00:778 0 EOF\n"
      "2: -> FLOCK  ADVISORY  WRITE 333 fe:00:777 0 EOF\n"
      "3: OFDLCK ADVISORY  WRITE -1 fe:00:777 0 EOF\n"
      "4: FLOCK  ADVISORY  WRITE 4242 fe:00:777 0 EOF\n"
      "5: FLOCK  ADVISORY  WRITE 555 fe:01:777 0 EOF\n";
  // Four lines carry fe:00:777, but only the last of them is a granted flock with a PID.
  EXPECT_EQ(FlockHolderInListing(listing, dev, 777), 4242);  // not the POSIX, the waiter, nor -1
  EXPECT_EQ(FlockHolderInListing(listing, dev, 778), 222);
  // The same inode number on another device is another file: only the minor number differs here.
  EXPECT_EQ(FlockHolderInListing(listing, makedev(0xfe, 0x01), 777), 555);
  EXPECT_EQ(FlockHolderInListing(listing, dev, 779), 0);
  EXPECT_EQ(FlockHolderInListing("", dev, 777), 0);
  // The first two lines have too few fields; the third has six, but its second is not FLOCK.
  EXPECT_EQ(FlockHolderInListing("garbage\n4: FLOCK\n: : : : : :\n", dev, 777), 0);
  // Device numbers are hex, inodes decimal.
  EXPECT_EQ(FlockHolderInListing("1: FLOCK  ADVISORY  WRITE 9 103:1f:10 0 EOF", makedev(0x103, 0x1f), 10),
            9);
}

TEST(FlockHolder, TheHostNamesThisProcessForAFlockItHolds) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "rpt-holder-XXXXXX").string();
  int fd = ::mkstemp(tmpl.data());
  ASSERT_GE(fd, 0);
  // The file exists but is not locked yet, so the answer below can only come from the flock.
  EXPECT_EQ(FlockHolderOfPath(tmpl), 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_EQ(FlockHolderOfPath(tmpl), getpid());
  EXPECT_EQ(FlockHolderOfPath(tmpl + ".none"), 0);
  ::close(fd);
  ::unlink(tmpl.c_str());

  std::ifstream in("/proc/self/comm");
  std::string comm;
  // getline drops the newline that ends comm, as HostProcessName does.
  std::getline(in, comm);
  EXPECT_EQ(HostProcessName(getpid()), comm);
  EXPECT_EQ(HostProcessName(0), "");
}

TEST(InUse, NamesTheHolderAsFarAsItIsKnown) {
  EXPECT_EQ(InUseText(4242, "rptprog"), "in use by rptprog (PID 4242)");
  EXPECT_EQ(InUseText(4242, ""), "in use by PID 4242");
  // Without a PID the name is not used, even when one is given.
  EXPECT_EQ(InUseText(0, "rptprog"), "in use by another program");
}

}  // namespace
