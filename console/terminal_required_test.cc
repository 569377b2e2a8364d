/*
 * Uses a pseudo-terminal, /dev/null and a pipe to check that a terminal gives an empty text and
 * the others the full message, with separate wording for input and output.
 */
#include "console/terminal_required.h"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(TerminalInputProblem, OnlyATerminalWillDo) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(TerminalInputProblem(slave, "rptprog"), "");
  int null = ::open("/dev/null", O_RDONLY);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  // /dev/null shows that being a character device is not enough; -1 stands for a descriptor that
  // is not open.
  for (int fd : {null, pipe_ends[0], -1}) {
    EXPECT_EQ(TerminalInputProblem(fd, "rptalign"),
              "rptalign: standard input is not a terminal; start rptalign in a terminal window.")
        << fd;
    EXPECT_EQ(TerminalOutputProblem(fd, "rptprog"),
              "rptprog: standard output is not a terminal; run rptprog in a terminal window.")
        << fd;
  }
  EXPECT_EQ(TerminalOutputProblem(slave, "rptprog"), "");
  for (int fd : {master, slave, null, pipe_ends[0], pipe_ends[1]}) ::close(fd);
}

}  // namespace
