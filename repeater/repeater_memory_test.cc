// VIRTUAL.MEMORY as the memory of one device shared by programs: each
// VirtualRepeater here stands for a program of its own on one file.
#include "repeater/repeater_memory.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "protocol/crc8.h"
#include "repeater/memory_lock.h"
#include "repeater/repeater_setup.h"
#include "tests/harness/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kChar = 1042;  // one character at 9600 baud 8N1

struct Program {
  VirtualRepeater r;
  std::vector<std::string> notices;
  std::vector<std::string> warnings;
  uint64_t t = 0;

  explicit Program(const VirtualSettings& s) {
    InitVirtualRepeater(r, s, kBusLineSettings, notices);
    r.warnings = &warnings;
  }
  ~Program() { EndRepeaterMemory(r); }
  void Open() { RepeaterSetLine(r, kBusLineSettings, LineEvent::kOpen); }
  void Close() { RepeaterSetLine(r, kBusLineSettings, LineEvent::kClose); }
  // A write frame; true when its echo came back, as on a line that answers.
  bool Write(uint16_t address, uint8_t value) {
    std::vector<uint8_t> f = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                              value, kWriteOpcode};
    f.push_back(FrameCheck(f));
    RepeaterSetDtr(r, true);
    bool echoed = true;
    for (uint8_t b : f) {
      RepeaterTransmit(r, b, t);
      t += kChar;
      uint8_t got = 0;
      echoed = RepeaterTakeByte(r, t, got) && got == b && echoed;
    }
    RepeaterSetDtr(r, false);
    t += 100000;
    return echoed;
  }
};

// "in use by repeater_repea (PID 4242)": this test binary, as the system
// names the holder of a lock it took.
std::string HeldByThisTest() {
  std::ifstream in("/proc/self/comm");
  std::string comm;
  std::getline(in, comm);
  return "in use by " + comm + " (PID " + std::to_string(getpid()) + ")";
}

struct SharedMemoryTest : ::testing::Test {
  SharedMemoryTest() {
    settings.memory_file = dir + "/repeater.mem";
  }
  uint8_t FileByte(size_t at) const {
    std::ifstream in(settings.memory_file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at));
    return static_cast<uint8_t>(in.get());
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    return out;
  }
  TempFolder folder{"rpt-shared"};
  std::string dir = folder.path;
  VirtualSettings settings;
};

TEST_F(SharedMemoryTest, ASecondProgramIsRefusedWithTheHolderNamedAndGetsNoAnswer) {
  Program a(settings);
  Program b(settings);
  a.Open();
  EXPECT_EQ(a.r.refusal, "");
  b.Open();
  EXPECT_EQ(b.r.refusal, "VIRTUAL.MEMORY = " + settings.memory_file + ": " + HeldByThisTest());
  EXPECT_TRUE(b.notices.empty());  // a refusal, never a bus failure nor a notice
  EXPECT_FALSE(b.Write(0x2005, 0x99));  // no echo: a line with nothing attached
  EXPECT_TRUE(a.Write(0x2005, 0x42));
  b.Close();
  a.Close();
  EXPECT_EQ(FileByte(0x2005), 0x42);

  // Free again: the second program takes it, and reads what the first saved.
  b.Open();
  EXPECT_EQ(b.r.refusal, "");
  EXPECT_EQ(b.r.memory[0x2005], 0x42);
  EXPECT_TRUE(b.Write(0x2006, 0x07));
  b.Close();
  EXPECT_EQ(FileByte(0x2005), 0x42);
  EXPECT_EQ(FileByte(0x2006), 0x07);
}

// rptprog reads, rptalign saves an alignment value, rptprog programs: both
// changes stand, whatever the order.
TEST_F(SharedMemoryTest, NothingOneProgramSavedIsRolledBackByAnother) {
  Program prog(settings);
  Program align(settings);
  prog.Open();
  prog.Close();
  align.Open();
  ASSERT_TRUE(align.Write(kAlignmentAddress, 21));
  align.Close();
  prog.Open();
  ASSERT_TRUE(prog.Write(0x2010, 0x5A));
  prog.Close();
  EXPECT_EQ(FileByte(kAlignmentAddress), 21);
  EXPECT_EQ(FileByte(0x2010), 0x5A);

  align.Open();
  ASSERT_TRUE(align.Write(kAlignmentAddress + 1, 60));
  align.Close();
  EXPECT_EQ(FileByte(0x2010), 0x5A);
  EXPECT_EQ(FileByte(kAlignmentAddress), 21);
  EXPECT_EQ(FileByte(kAlignmentAddress + 1), 60);
  EXPECT_TRUE(prog.notices.empty());
  EXPECT_TRUE(align.notices.empty());
}

TEST_F(SharedMemoryTest, ALineOpenedWithoutChangesLeavesNoFileBehind) {
  Program a(settings);
  a.Open();
  EXPECT_EQ(Names(), std::vector<std::string>{"repeater.mem.lock"});  // the lock, beside it
  a.Close();
  EXPECT_TRUE(Names().empty());
  EXPECT_EQ(a.r.memory, FactoryRepeaterMemory());
}

TEST_F(SharedMemoryTest, AFailedWriteBackKeepsTheMemoryTakenUntilItIsSaved) {
  {
    std::ofstream out(settings.memory_file, std::ios::binary);
    out << std::string(kRepeaterMemorySize, '\0');
  }
  ::chmod(settings.memory_file.c_str(), 0444);
  Program a(settings);
  Program b(settings);
  a.Open();
  ASSERT_TRUE(a.Write(0x2005, 0x42));
  a.Close();
  ASSERT_EQ(a.warnings.size(), 1u);
  EXPECT_EQ(a.warnings[0], "VIRTUAL.MEMORY = " + settings.memory_file + ": cannot write: read-only");
  EXPECT_EQ(FileByte(0x2005), 0);  // a read-only file is never written over
  // What the first program has is newer than the file: nobody else reads it.
  b.Open();
  EXPECT_EQ(b.r.refusal, "VIRTUAL.MEMORY = " + settings.memory_file + ": " + HeldByThisTest());
  b.Close();
  ::chmod(settings.memory_file.c_str(), 0644);
  EXPECT_TRUE(EndRepeaterMemory(a.r));
  EXPECT_EQ(FileByte(0x2005), 0x42);
  EXPECT_EQ(fs::status(settings.memory_file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST_F(SharedMemoryTest, ALinkIsFollowedAndModesFollowTheUmaskOrTheOldFile) {
  mode_t old_mask = ::umask(027);
  {
    Program a(settings);
    a.Open();
    ASSERT_TRUE(a.Write(0x2005, 0xA1));
    a.Close();
  }
  EXPECT_EQ(fs::status(settings.memory_file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ::umask(old_mask);
  ::chmod(settings.memory_file.c_str(), 0600);
  {
    Program a(settings);
    a.Open();
    ASSERT_TRUE(a.Write(0x2005, 0xA2));
    a.Close();
  }
  EXPECT_EQ(fs::status(settings.memory_file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  fs::create_directory(dir + "/store");
  fs::rename(settings.memory_file, dir + "/store/real.mem");
  fs::create_symlink("store/real.mem", settings.memory_file);
  {
    Program a(settings);
    a.Open();
    EXPECT_EQ(a.r.memory[0x2005], 0xA2);
    ASSERT_TRUE(a.Write(0x2005, 0xA3));
    a.Close();
  }
  EXPECT_TRUE(fs::is_symlink(settings.memory_file));
  EXPECT_EQ(FileByte(0x2005), 0xA3);
  size_t in_store = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir + "/store")) ++in_store;
  EXPECT_EQ(in_store, 1u);  // the temporary was made there, and is gone
}

// Anyone who may read the memory may flock it; such a lock stops nobody,
// for the lock that counts is on the file beside it, which only those who
// may write the memory can open.
TEST_F(SharedMemoryTest, AReadersLockOnTheMemoryFileStopsNobody) {
  {
    std::ofstream out(settings.memory_file, std::ios::binary);
    out << std::string(kRepeaterMemorySize, '\0');
  }
  int reader = ::open(settings.memory_file.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_EX | LOCK_NB), 0);
  Program a(settings);
  a.Open();
  EXPECT_EQ(a.r.refusal, "");
  EXPECT_TRUE(a.Write(0x2005, 0x42));
  a.Close();
  EXPECT_EQ(FileByte(0x2005), 0x42);
  ::close(reader);
}

TEST_F(SharedMemoryTest, TheLockFileGivesReadAndWriteToTheMemorysWritersAlone) {
  struct Case {
    mode_t memory;
    fs::perms lock;
  } cases[] = {
      {0644, fs::perms::owner_read | fs::perms::owner_write},
      {0664, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                 fs::perms::group_write},
      {0444, fs::perms::none},
  };
  for (const Case& c : cases) {
    {
      std::ofstream out(settings.memory_file, std::ios::binary);
      out << std::string(kRepeaterMemorySize, '\0');
    }
    ::chmod(settings.memory_file.c_str(), c.memory);
    Program a(settings);
    a.Open();
    EXPECT_EQ(fs::status(settings.memory_file + ".lock").permissions() & fs::perms::all, c.lock)
        << std::oct << c.memory;
    a.Close();
    EXPECT_FALSE(fs::exists(settings.memory_file + ".lock"));
  }
  EXPECT_EQ(MemoryLockMode(0666), 0666u);
  EXPECT_EQ(MemoryLockMode(0620), 0660u);
  EXPECT_EQ(MemoryLockMode(0400), 0u);
}

// Root in a technician's folder makes the lock file the technician's, so
// that the owner can take it after root.
TEST_F(SharedMemoryTest, ALockFileMadeByRootBelongsToTheMemorysOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  {
    std::ofstream out(settings.memory_file, std::ios::binary);
    out << std::string(kRepeaterMemorySize, '\0');
  }
  constexpr uid_t kOwner = 4242;
  constexpr gid_t kGroup = 4343;
  ASSERT_EQ(::chown(settings.memory_file.c_str(), kOwner, kGroup), 0);
  Program a(settings);
  a.Open();
  struct stat st {};
  ASSERT_EQ(::stat((settings.memory_file + ".lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kOwner);
  EXPECT_EQ(st.st_gid, kGroup);
  a.Close();
}

// Every name of one memory has one lock: a program on the link and one on
// the file it leads to hold the same.
TEST_F(SharedMemoryTest, ALinkAndItsFileShareOneLock) {
  fs::create_directory(dir + "/store");
  VirtualSettings real = settings;
  real.memory_file = dir + "/store/real.mem";
  fs::create_symlink("store/real.mem", settings.memory_file);
  Program by_link(settings);
  Program by_file(real);
  by_link.Open();
  by_file.Open();
  EXPECT_NE(by_file.r.refusal, "");
  EXPECT_TRUE(fs::exists(real.memory_file + ".lock"));
}

TEST_F(SharedMemoryTest, AFifoInPlaceOfTheFileIsNeverWaitedFor) {
  ASSERT_EQ(::mkfifo(settings.memory_file.c_str(), 0600), 0);
  Program a(settings);
  ASSERT_EQ(a.notices.size(), 1u);
  EXPECT_EQ(a.notices[0],
            "VIRTUAL.MEMORY = " + settings.memory_file + ": not a regular file (a FIFO)");
  a.Open();
  EXPECT_EQ(a.r.memory, FactoryRepeaterMemory());
}

}  // namespace
