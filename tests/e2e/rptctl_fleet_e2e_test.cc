// The fleet form of the real rptctl on the real clock: several virtual
// repeaters programmed at once, stopped with Ctrl+C from a terminal (which
// signals only rptctl itself: its units hear it from rptctl, once for each
// time it was pressed) and with SIGINT sent to rptctl alone, as a script or
// a remote side does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "codeplug/codeplug_image.h"
#include "protocol/bus_protocol.h"
#include "repeater/repeater_memory.h"
#include "tests/e2e/rptprog_session.h"

namespace {

constexpr int kModes = 20;  // programming lasts some seconds on every unit
constexpr size_t kImage = 4224;
constexpr size_t kArchive = 4304;
const std::vector<std::string> kUnits = {"virtual#1", "virtual#2", "virtual:ftdi#3"};
const std::vector<std::string> kWords = {"virtual-1", "virtual-2", "virtual-ftdi-3"};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct Fleet : testing::Test {
  Fleet() {
    std::ofstream(dir + "/HOST.INI") << "COM1 = virtual\nVIRTUAL.MEMORY = repeater.mem\n";
    std::vector<uint8_t> m = FactoryRepeaterMemory();
    factory.assign(m.begin() + kCodeplugBusAddress, m.begin() + kCodeplugBusAddress + kImage);
    std::string a = factory + std::string(kArchive - kImage, '\0');
    a[kModeCountByte] = static_cast<char>(kModes);
    for (int mode = 2; mode <= kModes; ++mode) {
      a.replace(static_cast<size_t>(mode) * kBlockSize, kBlockSize, a, kBlockSize, kBlockSize);
      a[static_cast<size_t>(mode) * kBlockSize + 7] = static_cast<char>('A' + mode);
    }
    std::ofstream(dir + "/NEW.UDT", std::ios::binary) << a;
  }

  std::string Rptctl() const { return BuildDir() + "/rptctl"; }
  std::vector<std::string> ProgramWords() const {
    std::vector<std::string> w = {Rptctl(), "program", "--yes", "NEW.UDT"};
    for (const std::string& u : kUnits) w.insert(w.end(), {"--device", u});
    return w;
  }
  // A unit's codeplug region as its memory file holds it (the factory's
  // until the unit's repeater was first written).
  std::string Codeplug(int n) const {
    std::string m = Slurp(dir + "/repeater-" + std::to_string(n) + ".mem");
    return m.empty() ? factory : m.substr(kCodeplugBusAddress, kImage);
  }
  int Shell(const std::string& line) {
    const std::string cmd = "cd '" + dir + "' && PATH='" + BuildDir() + "':\"$PATH\" " + line +
                            " </dev/null >/dev/null 2>'" + dir + "/err.txt'";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  // The history index lines that record an interrupted programming.
  std::string Interrupted() const {
    std::istringstream in(Slurp(dir + "/history/index.tsv"));
    std::string out;
    for (std::string line; std::getline(in, line);) {
      if (line.find("\tinterrupted\t") != std::string::npos) out += line + "\n";
    }
    return out;
  }

  TempDir temp;
  const std::string& dir = temp.path();
  std::string factory;
};

// In a terminal: one line a unit, each updated where it stands; Ctrl+C
// stops every unit after its block, and the end names them and prints the
// line that puts each back, which does.
TEST_F(Fleet, CtrlCInATerminalStopsEveryUnitAfterItsBlock) {
  std::string script = "#!/bin/sh\nexec";
  for (const std::string& w : ProgramWords()) script += " '" + w + "'";
  std::ofstream(dir + "/run.sh") << script << "\n";
  ASSERT_EQ(::chmod((dir + "/run.sh").c_str(), 0755), 0);
  PtyTerminal t(80, 60);
  ASSERT_TRUE(t.Start(dir + "/run.sh", dir));
  // Each unit's line, and only one for each, as its programming goes on.
  auto rows_of = [&t](const std::string& word, const std::string& doing) {
    int n = 0;
    for (int row = 1; row <= t.rows(); ++row) {
      const std::string text = t.RowText(row);
      if (text.rfind(word + " ", 0) == 0 && text.find(doing) != std::string::npos) ++n;
    }
    return n;
  };
  ASSERT_TRUE(t.WaitUntil(
      [&] {
        for (const std::string& w : kWords) {
          if (rows_of(w, "Programming block ") == 0 || rows_of(w, "Programming block 1 ") != 0)
            return false;
        }
        return true;
      },
      30000))
      << t.RowText(1);
  for (const std::string& w : kWords) EXPECT_EQ(rows_of(w, ""), 1) << w;
  t.TypeChar('c', VTERM_MOD_CTRL);
  ASSERT_TRUE(t.WaitExit(30000));
  EXPECT_TRUE(WIFEXITED(t.status()));
  EXPECT_EQ(WEXITSTATUS(t.status()), 130);
  EXPECT_TRUE(t.ScreenContains("rptctl: interrupted, units: 3 interrupted"));
  std::string restore;
  for (int row = 1; row <= t.rows(); ++row) {
    const std::string text = t.RowText(row);
    if (text.find("rptctl --device 'virtual:ftdi#3' restore history/") == std::string::npos)
      continue;
    restore = text.substr(text.find("rptctl"));
    // Printed whole, so a line longer than the window goes on on the next row.
    if (row < t.rows() && text.size() >= 80) restore += t.RowText(row + 1);
  }
  ASSERT_FALSE(restore.empty());
  while (!restore.empty() && restore.back() == ' ') restore.pop_back();
  for (const std::string& u : kUnits) {
    EXPECT_EQ(Count(Interrupted(), "\t" + u + "\t"), 1) << u << Interrupted();
  }
  EXPECT_NE(Codeplug(3), factory) << "a part was programmed";
  ASSERT_EQ(Shell(restore + " --yes"), 0) << Slurp(dir + "/err.txt");
  EXPECT_EQ(Codeplug(3), factory);
}

// SIGINT to rptctl alone, its output a log: it hands the interrupt on, once
// for each; twice ends the units at once, and rptctl still names each
// unit's copy and the line that puts it back.
TEST_F(Fleet, AnInterruptToRptctlAloneReachesEveryUnit) {
  for (int times : {1, 2}) {
    SCOPED_TRACE(times);
    std::filesystem::remove_all(dir + "/history");
    for (int n = 1; n <= 3; ++n)
      std::filesystem::remove(dir + "/repeater-" + std::to_string(n) + ".mem");
    std::vector<std::string> words = ProgramWords();
    words.insert(words.begin() + 1, {"-C", dir});
    int err_fd = -1;
    const pid_t pid = StartWithErrorPipe(words, "/dev/null", err_fd);
    ASSERT_GT(pid, 0);
    std::string err;
    bool sent = false;
    bool again = false;
    char buf[4096];
    for (ssize_t n; (n = ::read(err_fd, buf, sizeof buf)) > 0;) {
      err.append(buf, static_cast<size_t>(n));
      bool all = true;
      for (const std::string& w : kWords)
        all = all && err.find(w + ": Programming block 3 of") != std::string::npos;
      if (!sent && all) {
        ::kill(pid, SIGINT);
        sent = true;
      }
      // The second once rptctl has handed the first on.
      if (times == 2 && sent && !again &&
          err.find("rptctl: stopping every unit after its block") != std::string::npos) {
        ::kill(pid, SIGINT);
        again = true;
      }
    }
    ::close(err_fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(sent) << err;
    EXPECT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 130) << err;
    EXPECT_NE(err.find("rptctl: interrupted, units: 3 interrupted"), std::string::npos) << err;
    for (const std::string& w : kWords) {
      EXPECT_NE(err.find("  to put back what " + w + " held:\n    rptctl -C " + dir + " --device "),
                std::string::npos)
          << w << err;
      // Stopped after its block once; ended at once, without a word, twice.
      EXPECT_EQ(Count(err, "rptctl: " + w + ": interrupted after block"), times == 1 ? 1 : 0)
          << w << err;
    }
  }
}

TEST_F(Fleet, OneDeviceNamedTwiceStartsNothing) {
  EXPECT_EQ(Shell("rptctl read -o '{n}.UDT' --device /dev/null --device /dev/../dev/null"), 2);
  EXPECT_NE(Slurp(dir + "/err.txt").find("are one device\n  (/dev/null); nothing was started"),
            std::string::npos)
      << Slurp(dir + "/err.txt");
  EXPECT_FALSE(std::filesystem::exists(dir + "/history"));
}

}  // namespace
