// A file replaced by the safe write keeps its owner and group, not only its
// mode: root saving into a technician's folder must leave the technician's
// files the technician's, and a writer that cannot give a file back to its
// owner does not replace it at all.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/safe_file.h"

namespace {

namespace fs = std::filesystem;

// Ids nobody on a test machine is likely to have.
constexpr uid_t kOwner = 4321;
constexpr gid_t kGroup = 4322;
constexpr uid_t kNobody = 65534;

struct SafeFileOwnerTest : ::testing::Test {
  SafeFileOwnerTest() {
    std::string tmpl = (fs::temp_directory_path() / "rpt-owner-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
  }
  ~SafeFileOwnerTest() override { fs::remove_all(dir); }

  std::string Path(const std::string& name) const { return dir + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  SafeWrite Write(const std::string& name) const {
    SafeWrite w;
    w.target = Path(name);
    w.temp = Path(name) + ".XXXXXX";
    w.unique_temp = true;
    return w;
  }
  struct stat Stat(const std::string& name) const {
    struct stat st {};
    ::stat(Path(name).c_str(), &st);
    return st;
  }

  const std::vector<uint8_t> fresh{'n', 'e', 'w'};
  std::string dir;
};

TEST_F(SafeFileOwnerTest, RootReplacingAnothersFileGivesItBackToItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make a file another user's";
  Put("A.UDT", "old");
  ASSERT_EQ(::chown(Path("A.UDT").c_str(), kOwner, kGroup), 0);
  ASSERT_EQ(::chmod(Path("A.UDT").c_str(), 04750), 0);
  SafeWrite w = Write("A.UDT");
  ASSERT_TRUE(WriteFileSafely(w, fresh)) << SafeWriteReason(w);
  EXPECT_EQ(Get("A.UDT"), "new");
  EXPECT_EQ(Stat("A.UDT").st_uid, kOwner);
  EXPECT_EQ(Stat("A.UDT").st_gid, kGroup);
  EXPECT_EQ(Stat("A.UDT").st_mode & 07777, 04750u) << "the mode survives the owner's change";
  EXPECT_EQ(Names(), std::vector<std::string>{"A.UDT"});
}

// A user who may write another's file but not give it away again: the file
// is left as it was, and the refusal says whose it is.
TEST_F(SafeFileOwnerTest, AWriterThatCannotKeepTheOwnerLeavesTheFileAndSaysWhoseItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make a file another user's";
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  Put("B.UDT", "theirs");
  ASSERT_EQ(::chown(Path("B.UDT").c_str(), kOwner, kGroup), 0);
  ASSERT_EQ(::chmod(Path("B.UDT").c_str(), 0666), 0);
  EXPECT_EXIT(
      {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(2);
        SafeWrite w = Write("B.UDT");
        bool written = WriteFileSafely(w, fresh);
        std::fprintf(stderr, "%s\n", SafeWriteReason(w).c_str());
        std::_Exit(written ? 1 : 0);
      },
      testing::ExitedWithCode(0), "owned by user 4321, group 4322");
  EXPECT_EQ(Get("B.UDT"), "theirs");
  EXPECT_EQ(Stat("B.UDT").st_uid, kOwner);
  EXPECT_EQ(Names(), std::vector<std::string>{"B.UDT"});
}

TEST_F(SafeFileOwnerTest, AnOwnFileIsReplacedAsItWas) {
  Put("C.UDT", "old");
  ASSERT_EQ(::chmod(Path("C.UDT").c_str(), 0604), 0);
  SafeWrite w = Write("C.UDT");
  ASSERT_TRUE(WriteFileSafely(w, fresh)) << SafeWriteReason(w);
  EXPECT_EQ(Stat("C.UDT").st_uid, ::geteuid());
  EXPECT_EQ(Stat("C.UDT").st_mode & 07777, 0604u);
  EXPECT_EQ(Get("C.UDT"), "new");
}

}  // namespace
