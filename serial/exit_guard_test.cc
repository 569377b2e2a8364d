/*
 * Checks that however a process ends, the exit guard leaves the outside world in order: serial
 * settings restored, pending trace lines written, temporary files removed. Each case forks a child
 * that installs the guard, registers something with it and then ends by a signal or an exit. The
 * parent checks how the child died and then looks at the pseudo-terminal or the files, which
 * outlive it. The guard must be installed in the child, so the test runner's own signal handling
 * stays untouched.
 */
#include "platform/exit_guard.h"

#include "serial/bus_trace.h"
#include "serial/serial_guard.h"
#include "tests/harness/temp_folder.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <cstdlib>
#include <cstring>

namespace {

// A pseudo-terminal stands in for the serial device: its settings are kept
// by the kernel, so the test sees what the guard put back after the
// process that changed them has gone.
class ExitGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &device_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(device_, &original_), 0);
    // The changed settings start from the original ones, and raw mode at 9600 baud makes them
    // differ enough for DeviceHas to tell the two apart.
    changed_ = original_;
    cfmakeraw(&changed_);
    cfsetispeed(&changed_, B9600);
    cfsetospeed(&changed_, B9600);
  }
  void TearDown() override {
    close(device_);
    close(master_);
  }

  // What the serial backend does: register the device as it was, then set
  // it up for the bus.
  void OpenDevice() const {
    // Registering comes first: a signal between the two calls then finds the device already known
    // to the guard, whereas the other order would leave a moment in which the changes could not be
    // undone.
    ExitGuardAddSerialDevice(device_, original_);
    tcsetattr(device_, TCSANOW, &changed_);
  }

  // Asked through the master end, which on Linux reports the settings of the device end. The
  // fields are compared one by one because a memcmp of the whole struct would also take in
  // padding; the speed is covered by its bits in c_cflag.
  bool DeviceHas(const termios& want) const {
    termios now{};
    if (tcgetattr(master_, &now) != 0) return false;
    return now.c_iflag == want.c_iflag && now.c_oflag == want.c_oflag &&
           now.c_cflag == want.c_cflag && now.c_lflag == want.c_lflag &&
           std::memcmp(now.c_cc, want.c_cc, sizeof now.c_cc) == 0;
  }

  void Reset() const { tcsetattr(device_, TCSANOW, &original_); }

  int master_ = -1;
  int device_ = -1;
  termios original_{};
  termios changed_{};
};

TEST_F(ExitGuardTest, EveryWayOutRestoresTheDevice) {
  ASSERT_TRUE(DeviceHas(original_));
  OpenDevice();
  ASSERT_TRUE(DeviceHas(changed_)) << "the pseudo-terminal must keep what was set";
  // The parent changed the device itself to prove the comparison works, so it is put back before
  // the first child starts.
  Reset();

  // The child must still die by the signal itself, not exit with a code, so that whoever waits for
  // the program sees the true cause. The child shares the pseudo-terminal with the parent, which
  // is why its changes and their undoing can be seen here.
  EXPECT_EXIT((InstallExitGuard(), OpenDevice(), raise(SIGTERM)),
              testing::KilledBySignal(SIGTERM), "");
  EXPECT_TRUE(DeviceHas(original_)) << "SIGTERM";
  EXPECT_EXIT((InstallExitGuard(), OpenDevice(), raise(SIGHUP)),
              testing::KilledBySignal(SIGHUP), "");
  EXPECT_TRUE(DeviceHas(original_)) << "SIGHUP";
  EXPECT_EXIT((InstallExitGuard(), OpenDevice(), raise(SIGINT)),
              testing::KilledBySignal(SIGINT), "");
  EXPECT_TRUE(DeviceHas(original_)) << "SIGINT";
  EXPECT_EXIT((InstallExitGuard(), OpenDevice(), raise(SIGSEGV)),
              testing::KilledBySignal(SIGSEGV), "");
  EXPECT_TRUE(DeviceHas(original_)) << "SIGSEGV";
  EXPECT_EXIT((InstallExitGuard(), OpenDevice(), raise(SIGBUS)),
              testing::KilledBySignal(SIGBUS), "");
  EXPECT_TRUE(DeviceHas(original_)) << "SIGBUS";
  EXPECT_EXIT((InstallExitGuard(), OpenDevice(), std::abort()),
              testing::KilledBySignal(SIGABRT), "");
  EXPECT_TRUE(DeviceHas(original_)) << "abort";
  // No signal is involved here, so the restoring must also happen on the ordinary exit path.
  EXPECT_EXIT((InstallExitGuard(), OpenDevice(), std::exit(0)),
              testing::ExitedWithCode(0), "");
  EXPECT_TRUE(DeviceHas(original_)) << "exit";
}

TEST_F(ExitGuardTest, ARemovedDeviceIsLeftAlone) {
  EXPECT_EXIT((InstallExitGuard(), OpenDevice(), ExitGuardRemoveSerialDevice(device_),
               raise(SIGTERM)),
              testing::KilledBySignal(SIGTERM), "");
  // The child's settings are still in place after its death, which shows that the guard touched
  // nothing once the device was removed from it.
  EXPECT_TRUE(DeviceHas(changed_));
}

TEST_F(ExitGuardTest, ASignalIgnoredAtStartStaysIgnored) {
  // SIGHUP is ignored before the guard is installed, as nohup does. raise then has no effect and
  // the child goes on to exit with 3, a code it reaches only if the signal did not end it.
  EXPECT_EXIT((signal(SIGHUP, SIG_IGN), InstallExitGuard(), OpenDevice(), raise(SIGHUP),
               std::exit(3)),
              testing::ExitedWithCode(3), "");
  EXPECT_TRUE(DeviceHas(original_)) << "restored at the normal end instead";
}

TEST_F(ExitGuardTest, InAskingModeCtrlCIsOnlyNotedAndTheOtherWaysOutStillEnd) {
  // Two interrupts before the first question count as one request: the first TakeInterruptRequest
  // gives true and clears it, the second gives false. A later interrupt sets it anew. Code 5 means
  // all three answers were right, 6 that one was not.
  EXPECT_EXIT(
      {
        InstallExitGuard();
        ExitGuardAskOnInterrupt();
        OpenDevice();
        raise(SIGINT);
        raise(SIGINT);
        bool first = TakeInterruptRequest();
        bool second = TakeInterruptRequest();
        raise(SIGINT);
        std::exit(first && !second && TakeInterruptRequest() ? 5 : 6);
      },
      testing::ExitedWithCode(5), "");
  EXPECT_TRUE(DeviceHas(original_)) << "restored at the normal end";
  EXPECT_EXIT((InstallExitGuard(), ExitGuardAskOnInterrupt(), OpenDevice(), raise(SIGTERM)),
              testing::KilledBySignal(SIGTERM), "");
  EXPECT_TRUE(DeviceHas(original_)) << "SIGTERM";
  EXPECT_EXIT((InstallExitGuard(), ExitGuardAskOnInterrupt(), OpenDevice(), raise(SIGHUP)),
              testing::KilledBySignal(SIGHUP), "");
  EXPECT_TRUE(DeviceHas(original_)) << "SIGHUP";
}

TEST_F(ExitGuardTest, AHangUpEndsTheProgramAsSighupDoesEvenWhenItIsIgnored) {
  // Nothing follows the call in the child, so it must end the process by SIGHUP itself.
  EXPECT_EXIT((InstallExitGuard(), OpenDevice(), ExitGuardEndOnHangUp()),
              testing::KilledBySignal(SIGHUP), "");
  EXPECT_TRUE(DeviceHas(original_));
  Reset();
  // An ignored SIGHUP would not end the process, so the call has to get past the inherited
  // setting, unlike a SIGHUP that merely arrives.
  EXPECT_EXIT((signal(SIGHUP, SIG_IGN), InstallExitGuard(), OpenDevice(), ExitGuardEndOnHangUp()),
              testing::KilledBySignal(SIGHUP), "");
  EXPECT_TRUE(DeviceHas(original_)) << "nohup";
}

// The bus trace keeps its lines in memory between writes; a signal that ends
// the program still gets every complete line into the file.
struct PendingOutputTest : ::testing::Test {
  std::string Slurp(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  TempFolder folder{"rpt-pending"};
  std::string dir = folder.path;
};

// Runs in the child: leaves three complete lines in memory without a flush, then ends by sig, or
// by a hang-up before sig is raised.
[[noreturn]] void TraceThen(const std::string& path, int sig, bool hang_up) {
  InstallExitGuard();
  // Static storage keeps the trace alive until the process is gone, whichever way it ends.
  static BusTrace trace;
  trace.path = path;
  std::vector<std::string> notices;
  TraceEvent(trace, 0, "OPEN 9600 8N1", notices);
  TraceByte(trace, 1731, "TX", 0x3F, notices);
  TraceEvent(trace, 2000, "DTR 0", notices);
  if (hang_up) ExitGuardEndOnHangUp();
  raise(sig);
  // Reached only if the signal did not end the process. _Exit runs no destructors or exit
  // handlers, so the lines cannot reach the file by another way, and 7 fails the check for death
  // by signal.
  std::_Exit(7);
}

TEST_F(PendingOutputTest, ASignalWritesTheLinesNotYetInTheFile) {
  const std::string want = "0 OPEN 9600 8N1\n1731 TX 3F\n2000 DTR 0\n";
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV}) {
    // Each signal gets its own file, since a trace appends and would otherwise add to the lines of
    // the run before.
    std::string path = dir + "/trace" + std::to_string(sig);
    EXPECT_EXIT(TraceThen(path, sig, false), testing::KilledBySignal(sig), "");
    EXPECT_EQ(Slurp(path), want) << sig;
  }
  std::string path = dir + "/hangup";
  // SIGTERM is passed but SIGHUP expected, which shows that the hang-up call did not return.
  EXPECT_EXIT(TraceThen(path, SIGTERM, true), testing::KilledBySignal(SIGHUP), "");
  EXPECT_EQ(Slurp(path), want);
}

TEST_F(PendingOutputTest, LinesWrittenAlreadyAreNotWrittenTwice) {
  std::string path = dir + "/trace";
  // One line is in the file and one still in memory when the signal comes; only the second may be
  // added.
  EXPECT_EXIT(
      {
        InstallExitGuard();
        static BusTrace trace;
        trace.path = path;
        std::vector<std::string> notices;
        TraceEvent(trace, 0, "OPEN 9600 8N1", notices);
        FlushTrace(trace);
        TraceEvent(trace, 5, "CLOSE", notices);
        raise(SIGTERM);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(Slurp(path), "0 OPEN 9600 8N1\n5 CLOSE\n");
}

TEST_F(PendingOutputTest, ASignalRemovesTheTemporaryFilesOfSavesUnderWay) {
  std::string half = dir + "/NAME.abc123.$$$";
  std::string done = dir + "/DONE.def456.$$$";
  // Both files are written and closed before they are registered. The second is taken off the list
  // again, as after a finished rename, so the signal must delete only the first.
  EXPECT_EXIT(
      {
        InstallExitGuard();
        std::ofstream(half) << "half a record";
        std::ofstream(done) << "renamed already";
        ExitGuardAddTemporaryFile(half.c_str());
        ExitGuardAddTemporaryFile(done.c_str());
        ExitGuardRemoveTemporaryFile(done.c_str());
        raise(SIGTERM);
      },
      testing::KilledBySignal(SIGTERM), "");
  EXPECT_FALSE(std::filesystem::exists(half));
  EXPECT_TRUE(std::filesystem::exists(done));
}

}  // namespace
