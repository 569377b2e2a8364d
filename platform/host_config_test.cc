/*
 * Feeds HOST.INI texts and DOS paths to the configuration code and compares the settings, the kept
 * lines of other keys and the exact notices that come back. The fixture writes a text to a real
 * file in a temporary folder and loads it over its one HostConfig. Loading adds to what that
 * record holds, so a test with several texts resets it between them. The path tests use no file:
 * they set the drive directories by hand and compare strings.
 */
#include "platform/host_config.h"
#include "tests/harness/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

// A part above the host with keys of its own, as the virtual repeater has:
// every VIRTUAL.* key, of which a value "bad" is refused.
std::optional<std::string> VirtualKeys(const HostIniSetting& s) {
  // With 0 as its start, rfind looks at the key's beginning only. The key arrives in upper case,
  // so "virtual.seed" in the file matches too.
  if (s.key.rfind("VIRTUAL.", 0) != 0) return std::nullopt;
  // An empty string is not nullopt: it claims the key as known and good, so the host adds no
  // unknown-key notice.
  return s.value == "bad" ? s.key + " not good, ignored" : "";
}

struct HostIniTest : ::testing::Test {
  HostIniTest() {
  }

  void Load(const std::string& text, HostKeyReader other_keys = nullptr) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LoadHostConfig opens the file.
    std::ofstream(dir + "/HOST.INI", std::ios::binary) << text;
    LoadHostConfig(cfg, dir + "/HOST.INI", other_keys);
  }
  // Joined into one string, the notices are checked for number, order and wording in a single
  // comparison.
  std::string Notices() const {
    std::string all;
    for (const std::string& n : cfg.notices) all += n + "\n";
    return all;
  }

  TempFolder temp{"rpt-hostini"};
  // Initialised from temp.path, so it must stay declared after temp.
  std::string dir = temp.path;
  HostConfig cfg;
};

TEST_F(HostIniTest, AMissingFileKeepsEveryDefault) {
  LoadHostConfig(cfg, dir + "/HOST.INI");
  EXPECT_TRUE(cfg.notices.empty());
  EXPECT_EQ(cfg.com[0], "/dev/ttyS0");
  EXPECT_EQ(cfg.com[1], "/dev/ttyS1");
  EXPECT_EQ(cfg.drives[2], "");
  EXPECT_EQ(cfg.trace_file, "");
  EXPECT_TRUE(cfg.other_settings.empty());
}

TEST_F(HostIniTest, EveryKeyIsReadWhateverItsCase) {
  fs::create_directory(dir + "/archive");
  Load("# a comment line\r\n"
       "  com1 = Virtual   # the built-in repeater\r\n"
       "COM2=/dev/ttyUSB0\r\n"
       "\r\n"
       "c: = archive\r\n"
       "A: = " + dir + "\r\n"
       "Trace = bus.trace\r\n"
       "virtual.memory = repeater.mem\r\n"
       "VIRTUAL.NOISE = 0.25\r\n"
       "VIRTUAL.DROP = 1\r\n"
       "VIRTUAL.BADCHECK = 0\r\n"
       "VIRTUAL.REPLY_DELAY_MS = 40\r\n"
       "VIRTUAL.POWER = OFF\r\n"
       "VIRTUAL.BUSY = After-Write\r\n"
       "VIRTUAL.SEED = 4294967295",
       VirtualKeys);
  EXPECT_EQ(Notices(), "");
  // The word "Virtual" is folded to lower case here, while After-Write below keeps its capitals
  // for the reader that knows its key.
  EXPECT_EQ(cfg.com[0], "virtual");
  EXPECT_EQ(cfg.com[1], "/dev/ttyUSB0");
  // The directory is stored as written, not joined with the folder it was checked in.
  EXPECT_EQ(cfg.drives[2], "archive");
  EXPECT_EQ(cfg.drives[0], dir);
  EXPECT_EQ(cfg.trace_file, "bus.trace");
  // The keys of the part above are kept for it, upper case, with their
  // values as written and their lines.
  std::string kept;
  for (const HostIniSetting& o : cfg.other_settings)
    kept += std::to_string(o.line) + " " + o.key + "=" + o.value + "\n";
  EXPECT_EQ(kept,
            "8 VIRTUAL.MEMORY=repeater.mem\n"
            "9 VIRTUAL.NOISE=0.25\n"
            "10 VIRTUAL.DROP=1\n"
            "11 VIRTUAL.BADCHECK=0\n"
            "12 VIRTUAL.REPLY_DELAY_MS=40\n"
            "13 VIRTUAL.POWER=OFF\n"
            "14 VIRTUAL.BUSY=After-Write\n"
            "15 VIRTUAL.SEED=4294967295\n");
}

// The notices of the part above come in their lines' places among the
// host's own; a key that neither knows is named once, by the host.
TEST_F(HostIniTest, AKeyAboveTheHostIsNamedInItsPlace) {
  Load("VIRTUAL.NOISE = bad\n"
       "VERIFY = maybe\n"
       "VIRTUAL.DROP =\n"
       "FOO = bar\n"
       "VIRTUAL.SEED = 7\n"
       "VIRTUAL.POWER = bad\n",
       VirtualKeys);
  EXPECT_EQ(Notices(),
            "HOST.INI line 1: VIRTUAL.NOISE not good, ignored\n"
            "HOST.INI line 2: VERIFY not on or off, ignored\n"
            "HOST.INI line 3: VIRTUAL.DROP has no value, ignored\n"
            "HOST.INI line 4: unknown key FOO ignored\n"
            "HOST.INI line 6: VIRTUAL.POWER not good, ignored\n");
  // Without a reader for them, they are unknown keys.
  cfg = HostConfig{};
  Load("VIRTUAL.SEED = 7\n");
  EXPECT_EQ(Notices(), "HOST.INI line 1: unknown key VIRTUAL.SEED ignored\n");
}

TEST_F(HostIniTest, AHashInsideAWordIsPartOfTheValue) {
  // The first "#" follows an "l" and stays in the path. On the second line the one after "a" stays
  // too, and the one after a blank ends the value at "a#b".
  Load("COM1 = /dev/serial#2\nTRACE = a#b # but this is a comment\n");
  EXPECT_EQ(Notices(), "");
  EXPECT_EQ(cfg.com[0], "/dev/serial#2");
  EXPECT_EQ(cfg.trace_file, "a#b");
}

TEST_F(HostIniTest, HistoryAndVerifyDefaultToAFolderBesideTheInstallFileAndOff) {
  LoadHostConfig(cfg, dir + "/HOST.INI");
  EXPECT_EQ(cfg.history_dir, "history");
  EXPECT_FALSE(cfg.verify);
}

TEST_F(HostIniTest, HistoryTakesAFolderOrOffAndVerifyOnOrOff) {
  // Only the bare word off, in any case, turns the history off; "./off" names a folder. An empty
  // HISTORY is refused and leaves the default, so it is no way to turn the history off.
  struct Case {
    const char* text;
    const char* history;
    bool verify;
    const char* notices;
  } cases[] = {
      {"HISTORY = /var/lib/rpt/history\nVERIFY = on\n", "/var/lib/rpt/history", true, ""},
      {"history = kept\nverify = On\n", "kept", true, ""},
      {"HISTORY = off\nVERIFY = off\n", "", false, ""},
      {"HISTORY = OFF\n", "", false, ""},
      {"HISTORY = ./off\n", "./off", false, ""},
      // A folder that is not there yet is made at the first write.
      {"HISTORY = not/made/yet\n", "not/made/yet", false, ""},
      {"VERIFY = yes\nHISTORY =\n", "history", false,
       "HOST.INI line 1: VERIFY not on or off, ignored\n"
       "HOST.INI line 2: HISTORY has no value, ignored\n"},
  };
  for (const Case& c : cases) {
    // Without the reset the last case would find "not/made/yet" from the case before it instead of
    // the default "history".
    cfg = HostConfig{};
    Load(c.text);
    EXPECT_EQ(cfg.history_dir, c.history) << c.text;
    EXPECT_EQ(cfg.verify, c.verify) << c.text;
    EXPECT_EQ(Notices(), c.notices) << c.text;
  }
}

TEST_F(HostIniTest, BackupIsOffUnlessTurnedOn) {
  struct Case {
    const char* text;
    bool backup;
    const char* notices;
  } cases[] = {
      {"", false, ""},
      {"BACKUP = on\n", true, ""},
      {"backup = On\nVERIFY = off\n", true, ""},
      {"BACKUP = off\n", false, ""},
      {"BACKUP = always\n", false, "HOST.INI line 1: BACKUP not on or off, ignored\n"},
  };
  for (const Case& c : cases) {
    cfg = HostConfig{};
    Load(c.text);
    EXPECT_EQ(cfg.backup, c.backup) << c.text;
    // Turning BACKUP on leaves VERIFY alone; the two are separate switches.
    EXPECT_FALSE(cfg.verify) << c.text;
    EXPECT_EQ(Notices(), c.notices) << c.text;
  }
}

TEST_F(HostIniTest, KeysIsOffUnlessEscDigit) {
  // When a key stands twice the later line wins without a notice: esc-digit and then off ends as
  // kOff.
  struct Case {
    const char* text;
    HostKeys keys;
    const char* notices;
  } cases[] = {
      {"", HostKeys::kOff, ""},
      {"KEYS = esc-digit\n", HostKeys::kEscDigit, ""},
      {"keys = ESC-Digit\n", HostKeys::kEscDigit, ""},
      {"KEYS = esc-digit\nKEYS = off\n", HostKeys::kOff, ""},
      {"KEYS = alt\n", HostKeys::kOff, "HOST.INI line 1: KEYS not esc-digit or off, ignored\n"},
  };
  for (const Case& c : cases) {
    cfg = HostConfig{};
    Load(c.text);
    EXPECT_EQ(cfg.keys, c.keys) << c.text;
    EXPECT_EQ(Notices(), c.notices) << c.text;
  }
}

TEST_F(HostIniTest, FramesAndLatencyTakeTheirWordsInAnyCase) {
  // kByLine is what remains when FRAMES is missing or refused. LATENCY takes hold or off, so "on",
  // good for VERIFY and BACKUP, earns a notice here.
  struct Case {
    const char* text;
    FrameForm frames;
    LatencyHold latency;
    const char* notices;
  } cases[] = {
      {"", FrameForm::kByLine, LatencyHold::kHold, ""},
      {"FRAMES = whole\nLATENCY = off\n", FrameForm::kWhole, LatencyHold::kOff, ""},
      {"frames = Paced\nlatency = HOLD\n", FrameForm::kPaced, LatencyHold::kHold, ""},
      {"FRAMES = bytes\nLATENCY = on\n", FrameForm::kByLine, LatencyHold::kHold,
       "HOST.INI line 1: FRAMES not whole or paced, ignored\n"
       "HOST.INI line 2: LATENCY not hold or off, ignored\n"},
  };
  for (const Case& c : cases) {
    cfg = HostConfig{};
    Load(c.text);
    EXPECT_EQ(cfg.frames, c.frames) << c.text;
    EXPECT_EQ(cfg.latency, c.latency) << c.text;
    EXPECT_EQ(Notices(), c.notices) << c.text;
  }
}

TEST_F(HostIniTest, LongTextsAreCutInNotices) {
  // The key is cut to its first 13 characters and "...". The second line's 2000 characters exceed
  // kMaxHostIniLine (1024), so it is refused for its length before its missing "=" is mentioned.
  Load("AVERYLONGUNKNOWNKEYNAME = 1\n" + std::string(2000, 'x') + "\n");
  EXPECT_EQ(Notices(),
            "HOST.INI line 1: unknown key AVERYLONGUNKN... ignored\n"
            "HOST.INI line 2: line too long, ignored\n");
}

TEST_F(HostIniTest, ADriveDirectoryThatDoesNotExistIsKeptWithANotice) {
  Load("C: = missing-dir\nD: = /no/such/place\n");
  EXPECT_EQ(Notices(),
            "HOST.INI line 1: C: = missing-dir is not a directory\n"
            "HOST.INI line 2: D: = /no/such/place is not a directory\n");
  // Index 2 is drive C and 3 is drive D. Both values are kept despite their notices.
  EXPECT_EQ(cfg.drives[2], "missing-dir");
  EXPECT_EQ(cfg.drives[3], "/no/such/place");
}

TEST_F(HostIniTest, AFileThatCannotBeReadIsNamed) {
  // A directory under the file's name exists but cannot be read as a file, so it must not pass for
  // a missing one. Just the fixed start of the notice is compared; the reason after the colon is
  // left open.
  fs::create_directory(dir + "/HOST.INI");
  LoadHostConfig(cfg, dir + "/HOST.INI");
  ASSERT_EQ(cfg.notices.size(), 1u);
  EXPECT_EQ(cfg.notices[0].rfind("HOST.INI cannot be read: ", 0), 0u) << cfg.notices[0];
}

TEST_F(HostIniTest, AFifoOrDeviceInItsPlaceIsNamedAndNeverWaitedFor) {
  // Nobody writes to this FIFO, so a blocking open for reading would hang the test here. /dev/zero
  // below opens at once but never ends.
  ASSERT_EQ(::mkfifo((dir + "/HOST.INI").c_str(), 0600), 0);
  LoadHostConfig(cfg, dir + "/HOST.INI");
  EXPECT_EQ(Notices(), "HOST.INI cannot be read: not a regular file (a FIFO)\n");
  // A second record keeps the FIFO's notice out of the count.
  HostConfig zero;
  LoadHostConfig(zero, "/dev/zero");
  ASSERT_EQ(zero.notices.size(), 1u);
  EXPECT_EQ(zero.notices[0], "HOST.INI cannot be read: not a regular file (a character device)");
  EXPECT_EQ(zero.com[0], "/dev/ttyS0");
}

TEST(ParseHostConfig, TheTextIsParsedAsTheFileWouldBe) {
  HostConfig cfg;
  ParseHostConfig(cfg, "COM2 = virtual\r\nbad\nVIRTUAL.SEED = 7", "", VirtualKeys);
  EXPECT_EQ(cfg.com[1], "virtual");
  ASSERT_EQ(cfg.other_settings.size(), 1u);
  EXPECT_EQ(cfg.other_settings[0].value, "7");
  ASSERT_EQ(cfg.notices.size(), 1u);
  EXPECT_EQ(cfg.notices[0], "HOST.INI line 2: \"bad\" is not KEY = VALUE");
}

TEST_F(HostIniTest, OnlyTheStartOfAHugeFileIsRead) {
  // The 15 bytes of this line and 2979 filler lines of 22 bytes make 65553, just past the limit of
  // 65536. The cut falls five bytes into the last filler line, and what is left still starts with
  // "#", so the notice about the size is the only one.
  std::string text = "COM1 = virtual\n";
  while (text.size() <= kMaxHostIniBytes) text += "# filler comment line\n";
  Load(text);
  ASSERT_EQ(cfg.notices.size(), 1u);
  EXPECT_EQ(cfg.notices[0], "HOST.INI: only its first 65536 bytes are read");
  EXPECT_EQ(cfg.com[0], "virtual");
}

TEST(HostPathOf, DosPathsMapOntoTheDrivesDirectories) {
  HostConfig cfg;
  cfg.drives[2] = "/srv/drive-c";
  cfg.drives[0] = "floppy";
  // A ".." at the top of a drive is dropped, so "C:\..\..\etc\passwd" stays under /srv/drive-c.
  // "D:" with nothing else to name gives ".", yet an empty path stays empty even with a current
  // directory. "1:" is no drive, since a digit is not a letter, and is taken as part of a host
  // path.
  struct Case {
    const char* dos;
    const char* current;
    const char* host;
  } cases[] = {
      {"C:\\DATA\\X.UDT", "", "/srv/drive-c/DATA/X.UDT"},
      {"c:\\data\\x.udt", "", "/srv/drive-c/data/x.udt"},
      {"C:", "", "/srv/drive-c"},
      {"C:\\", "", "/srv/drive-c"},
      {"C:DATA", "", "/srv/drive-c/DATA"},
      {"C:\\..\\..\\etc\\passwd", "", "/srv/drive-c/etc/passwd"},
      {"C:\\A\\.\\B\\..\\X.UDT", "", "/srv/drive-c/A/X.UDT"},
      {"A:\\X.UDT", "", "floppy/X.UDT"},
      {"A:\\X.UDT", "/home/tech", "/home/tech/floppy/X.UDT"},
      {"D:\\X.UDT", "", "X.UDT"},  // a drive without a directory: the current one
      {"D:", "", "."},
      {"D:\\X.UDT", "/home/tech", "/home/tech/X.UDT"},
      {"INSTALL.DTA", "", "INSTALL.DTA"},
      {"INSTALL.DTA", "/home/tech", "/home/tech/INSTALL.DTA"},
      {"/var/archive\\NAME.UDT", "/home/tech", "/var/archive/NAME.UDT"},
      {"sub\\dir", "/home/tech/", "/home/tech/sub/dir"},
      {"1:\\X", "", "1:/X"},
      // The root of the current drive (an empty data directory + "\NAME"):
      // the current directory, never the host's root.
      {"\\NAME.UDT", "/home/tech", "/home/tech/NAME.UDT"},
      {"\\NAME.UDT", "", "NAME.UDT"},
      {"\\..\\etc\\X", "/home/tech", "/home/tech/etc/X"},
      {"", "/home/tech", ""},
  };
  // The letter case of names is kept: "c:\data" becomes data, not DATA, which matters on a host
  // whose file names are case-sensitive.
  for (const Case& c : cases) EXPECT_EQ(HostPathOf(cfg, c.dos, c.current), c.host) << c.dos;
}

TEST(DriveOfPath, OnlyALetterAndAColonNameADrive) {
  // The index counts from A as 0 in either case. "@" stands just before "A" in ASCII and tests the
  // range's lower edge; in "/c:" the letter is not first.
  EXPECT_EQ(DriveOfPath("C:"), 2);
  EXPECT_EQ(DriveOfPath("z:\\x"), 25);
  EXPECT_EQ(DriveOfPath("C"), -1);
  EXPECT_EQ(DriveOfPath("@:"), -1);
  EXPECT_EQ(DriveOfPath("/c:"), -1);
}

}  // namespace
