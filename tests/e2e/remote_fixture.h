// For the tests of rptctl --remote: a near folder (where rptctl is started,
// with the files a technician names) and a far one (the repeater's
// computer: HOST.INI, the virtual repeater's memory, its history), the far
// one reached through a remote shell command, and runs of the real binary
// with their streams, Ctrl+C sent to them as a terminal sends it.
#ifndef TESTS_E2E_REMOTE_FIXTURE_H_
#define TESTS_E2E_REMOTE_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/launch.h"
#include "tests/e2e/rptprog_session.h"

class RemoteFixture : public testing::Test {
 protected:
  RemoteFixture();

  // The far side's line: the virtual repeater, its memory a factory one
  // cut to this many modes (checksum and all).
  void FarRepeater(int modes);
  std::string FarCodeplug() const;  // blocks 0 to N of the far memory

  // The remote shell command that reaches the far folder: rsh_standin,
  // logging each far command line, with extra options of its own.
  std::string Rsh(const std::string& extra = {}) const;
  // rptctl -C NEAR --remote hill3:FAR --rsh ... --remote-rptctl ... ARGS
  std::vector<std::string> Remote(const std::vector<std::string>& args,
                                  const std::string& rsh_extra = {}) const;
  Launched RunRemote(const std::vector<std::string>& args) { return last = Launch(Remote(args)); }
  // The same run here, in the far folder itself, for comparison.
  Launched RunThere(const std::vector<std::string>& args);

  // The far folder's files other than its own set-up, history and memory:
  // a remote run leaves none there.
  std::vector<std::string> StrayFarFiles() const;
  // The lines of a history index (its header left out).
  static std::vector<std::string> IndexLines(const std::string& folder);

  std::string Rptctl() const { return BuildDir() + "/rptctl"; }

  TempDir temp;
  std::string near;
  std::string far;
  std::string log;  // the far command lines, one a line
  Launched last;
};

#endif  // TESTS_E2E_REMOTE_FIXTURE_H_
