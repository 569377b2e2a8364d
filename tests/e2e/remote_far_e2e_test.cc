// rptctl --remote against far sides that are not what they should be: a
// script in place of the far rptctl sends what the test made, and keeps
// what the near side answered. The near side gives this computer's files
// only to the command line, refuses another version naming both, says what
// to install where there is no rptctl, and shows whatever comes from there
// as text from outside.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ctl/remote_frames.h"
#include "files/history_index.h"
#include "tests/e2e/remote_fixture.h"
#include "tests/harness/line_width.h"

namespace fs = std::filesystem;

namespace {

std::string Hello(const std::string& version) {
  std::string p;
  PutNumber(p, kRemoteProtocol);
  PutText(p, version);
  return FrameBytes(FrameKind::kHello, p);
}

std::string Exit(uint8_t status) { return FrameBytes(FrameKind::kExit, std::string(1, char(status))); }

std::string Named(FrameKind kind, const std::string& name) {
  std::string p;
  PutText(p, name);
  return FrameBytes(kind, p);
}

class RemoteFarE2e : public RemoteFixture {
 protected:
  // The far "rptctl": sends bytes, keeps what comes back, ends with status;
  // with no bytes to send it says no more than an rptctl that knows no
  // --serve would.
  std::vector<std::string> FakeFar(const std::string& bytes, int status = 0) {
    WriteWholeFile(temp.path() + "/frames.bin", bytes);
    const std::string script = temp.path() + "/fake-rptctl";
    const std::string body =
        bytes.empty() ? "echo 'rptctl: The following argument was not expected: --serve' >&2\n"
                      : "cat '" + temp.path() + "/frames.bin'\ncat > '" + temp.path() +
                            "/got.bin'\n";
    WriteWholeFile(script, "#!/bin/sh\n" + body + "exit " + std::to_string(status) + "\n");
    ::chmod(script.c_str(), 0755);
    return {Rptctl(), "-C", near, "--remote", "hill3:" + far, "--rsh", Rsh(),
            "--remote-rptctl", script, "import", "A.toml", "-o", "A.UDT"};
  }
  std::string Answered() const { return SlurpFile(temp.path() + "/got.bin"); }
};

TEST_F(RemoteFarE2e, AFileTheCommandLineDoesNotNameIsNeverGiven) {
  WriteWholeFile(near + "/secret.toml", "SECRET-BYTES");
  WriteWholeFile(near + "/A.toml", "description = \"ours\"\n");
  std::string save;
  PutByte(save, 0);
  PutText(save, "../evil.UDT");
  PutText(save, "evil");
  last = Launch(FakeFar(std::string(kRemoteMagic) + Hello(RPT_VERSION) +
                        Named(FrameKind::kFileWanted, near + "/secret.toml") +
                        Named(FrameKind::kFileWanted, "secret.toml") +
                        Named(FrameKind::kOutputCheck, "/etc/rptctl-evil") +
                        FrameBytes(FrameKind::kOutputSave, save) +
                        Named(FrameKind::kFileWanted, "A.toml") + Exit(0)));
  EXPECT_EQ(last.code, 0) << last.err;
  const std::string err = Unwrapped(last.err);
  for (const std::string& name : {near + "/secret.toml", std::string("secret.toml"),
                                 std::string("/etc/rptctl-evil"), std::string("../evil.UDT")})
    EXPECT_NE(err.find("hill3 asked for " + name + ", which the command line does not name; "
                       "refused"),
              std::string::npos)
        << err;
  EXPECT_EQ(Answered().find("SECRET-BYTES"), std::string::npos);
  EXPECT_NE(Answered().find("description = \"ours\""), std::string::npos) << "A.toml is named";
  EXPECT_FALSE(fs::exists(temp.path() + "/evil.UDT"));
}

TEST_F(RemoteFarE2e, AnotherVersionThereIsRefusedNamingBoth) {
  last = Launch(FakeFar(std::string(kRemoteMagic) + Hello("0.9.9") + Exit(0)));
  EXPECT_EQ(last.code, 4);
  EXPECT_NE(Unwrapped(last.err).find(std::string("hill3 has rptctl 0.9.9 and this computer ") +
                                     RPT_VERSION + "; a remote run needs the same version on "
                                     "both: install rptsuite " + RPT_VERSION + " on hill3"),
            std::string::npos)
      << last.err;
  ExpectLinesFit(last.err, "the refusal");
  // An rptctl that knows no --serve at all answers nothing but its error.
  last = Launch(FakeFar("", 2));
  EXPECT_EQ(last.code, 4);
  EXPECT_NE(Unwrapped(last.err).find(std::string("rptctl on hill3 did not answer as rptctl ") +
                                     RPT_VERSION + " does (exit status 2): install the package "
                                     "rptsuite"),
            std::string::npos)
      << last.err;
}

TEST_F(RemoteFarE2e, NoRptctlThereOrNoRemoteShellHereSaysWhatToInstall) {
  last = Launch({Rptctl(), "-C", near, "--remote", "hill3:" + far, "--rsh", Rsh(),
                 "--remote-rptctl", "/nonexistent/rptctl", "probe"});
  EXPECT_EQ(last.code, 4);
  EXPECT_NE(Unwrapped(last.err).find("hill3 has no /nonexistent/rptctl to run (not found there): "
                                     "install the package rptsuite"),
            std::string::npos)
      << last.err;
  EXPECT_NE(last.err.find("--remote-rptctl PATH"), std::string::npos);
  ExpectLinesFit(last.err, "the message");
  last = Launch({Rptctl(), "-C", near, "--remote", "hill3", "--rsh", "/nonexistent/ssh -p 2",
                 "probe"});
  EXPECT_EQ(last.code, 4);
  EXPECT_NE(Unwrapped(last.err).find("cannot start the remote shell command /nonexistent/ssh: No "
                                     "such file or directory"),
            std::string::npos)
      << last.err;
  // Usage errors of the remote parts are found here, before anything starts.
  const std::vector<std::vector<std::string>> usage = {
      {"--remote", "-oProxyCommand=x", "probe"},
      {"--remote", "hill3", "--rsh", "ssh 'open", "probe"},
      {"--remote", "hill3", "--rsh", "", "probe"},
  };
  for (const std::vector<std::string>& args : usage) {
    std::vector<std::string> words = {Rptctl(), "-C", near};
    words.insert(words.end(), args.begin(), args.end());
    EXPECT_EQ(Launch(words).code, 2) << args[1];
  }
}

// What the far side says, prints or records reaches this terminal and this
// history as text from outside: shown, never obeyed, its host named here.
TEST_F(RemoteFarE2e, WhatComesFromThereIsShownAndRecordedAsFromOutside) {
  HistoryEntry e;
  e.time = "2024-01-31 10:00:45";
  e.host = "elsewhere";
  e.program = "rptctl";
  e.verb = "read";
  e.port = "COM1";
  e.device = "virtual\x1b[2J";
  e.result = "read";
  e.file = "../../../etc/passwd";
  std::string record;
  PutByte(record, 0);
  PutText(record, "history/\x1b]0;owned\x07.UDT");
  PutText(record, HistoryIndexLine(e));
  PutText(record, std::string(4304, '\0'));
  std::string err_text;
  // A progress display's moves pass; colours, titles and the rest do not.
  err_text = "rptctl: \x1b[31mred\x1b[0m \x1b]0;title\x07\x1b[2J\n\x1b[2A\rUnit 1\x1b[K\x1b[2B\n";
  last = Launch(FakeFar("greeting\n" + std::string(kRemoteMagic) + Hello(RPT_VERSION) +
                        FrameBytes(FrameKind::kError, err_text) +
                        FrameBytes(FrameKind::kRecord, record) + Exit(1)));
  EXPECT_EQ(last.code, 1) << "the far side's status";
  EXPECT_NE(last.err.find("rptctl: \\x1b[31mred\\x1b[0m \\x1b]0;title\\x07\\x1b[2J\n"
                          "\x1b[2A\rUnit 1\x1b[K\x1b[2B\n"),
            std::string::npos)
      << last.err;
  EXPECT_NE(Unwrapped(last.err).find("hill3 printed this before rptctl started there: greeting"),
            std::string::npos)
      << last.err;
  std::vector<std::string> lines = IndexLines(near);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("2024-01-31 10:00:45\thill3\trptctl\tread\tCOM1\tvirtual\\x1B[2J\t", 0),
            0u)
      << lines[0];
  EXPECT_NE(lines[0].find("\t20240131-100045-hill3-read.UDT"), std::string::npos) << lines[0];
  EXPECT_TRUE(fs::exists(near + "/history/20240131-100045-hill3-read.UDT"));

  // A frame of no kind it knows ends the conversation: the far side is
  // then told nothing more, and the run ends as a connection that dropped.
  last = Launch(FakeFar(std::string(kRemoteMagic) + Hello(RPT_VERSION) + std::string("Z\0\0\0\0", 5) +
                        Exit(0)));
  EXPECT_EQ(last.code, 3);
  EXPECT_NE(Unwrapped(last.err).find("hill3 sent what this rptctl does not understand"),
            std::string::npos)
      << last.err;
}

}  // namespace
