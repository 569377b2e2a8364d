// rptinst and the demo set-up, run as a technician runs them.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/install_file.h"
#include "installer/rptinst_test_fixture.h"
#include "platform/host_config.h"
#include "repeater/virtual_settings.h"
#include "tests/harness/line_width.h"
#include "tests/harness/test_dirs.h"

namespace {

namespace fs = std::filesystem;

// Both options must exit 0 and print on standard output; the loop looks for each name as plain
// text, so it proves presence and not wording.
TEST_F(RptinstTest, HelpExplainsEveryOption) {
  EXPECT_EQ(Rptinst("--help"), 0);
  for (const char* opt : {"--port", "--data-dir", "--program-dir", "--com1", "--com2", "--drive",
                          "--trace", "--virtual-memory", "--help-file", "--force", "--help",
                          "--version", "Exit status"}) {
    EXPECT_NE(out.find(opt), std::string::npos) << opt;
  }
  // Each Rptinst call replaces out and err, so the help text has to be checked before this run.
  EXPECT_EQ(Rptinst("--version"), 0);
  // rfind with position 0 can match only at the very start, which makes this a test for a prefix;
  // the same form serves for err further down.
  EXPECT_EQ(out.rfind("rptinst ", 0), 0u);
}

// Every case must end with status 2, a message that begins with the program's name, and a folder
// that is still empty, so no case can disturb the next one.
TEST_F(RptinstTest, BadUseIsRefusedWithStatusTwoAndNothingWritten) {
  // The leading space lets f follow an option directly, and the quotes keep the path one word for
  // the shell that Run goes through.
  const std::string f = " '" + folder + "'";
  // The empty case names no folder and f + f names two, while f + " --port" leaves the option last
  // with no value after it. The quotes round a #b carry the blank and the # to rptinst as one
  // argument. 256 letters are one more than the limit of 255, and that case must stay last because
  // err is read again after the loop.
  const std::string cases[] = {
      "",                  "--bogus" + f,     "--port=COM3" + f,      f + " --port",
      "--drive=C" + f,     "--drive=1:=x" + f, "--com1=" + f,          "--trace='a #b'" + f,
      f + f,               "--data-dir=" + std::string(256, 'D') + f,
  };
  for (const std::string& c : cases) {
    EXPECT_EQ(Rptinst(c), 2) << c;
    EXPECT_EQ(err.rfind("rptinst: ", 0), 0u) << c << ": " << err;
    EXPECT_TRUE(fs::is_empty(folder)) << c;
  }
  EXPECT_NE(err.find("255"), std::string::npos) << err;  // the last case names the limit
}

TEST_F(RptinstTest, TheFolderGetsTheThreeFilesTheProgramsRead) {
  // The directory has to exist before the run: a drive mapped to a missing one adds a warning, and
  // err is compared whole below.
  fs::create_directory(folder + "/drive-c");
  // The port and the drive letter a: are given in lower case on purpose; both must be understood
  // as their capitals are.
  ASSERT_EQ(Rptinst("--port=com2 --data-dir='C:\\ARCHIVE' --program-dir='C:\\RPT' --com1=virtual "
                    "--com2=/dev/ttyUSB1 --drive=C:=drive-c --drive=a:=/tmp --trace=bus.trace "
                    "--virtual-memory=repeater.mem '" + folder + "'"),
            0)
      << err;
  // A device that is not plugged in is only warned about.
  EXPECT_EQ(err, fs::exists("/dev/ttyUSB1") ? ""
                                            : "rptinst: warning: COM2 = /dev/ttyUSB1 does not "
                                              "exist yet; written all the same (plug the adapter "
                                              "in before the programs start)\n");
  InstallRecord rec = Install();
  // Only the bits of kPortWordCom2 are compared, so this check says nothing of the word's other
  // bits.
  EXPECT_EQ(rec.port_word & kPortWordCom2, kPortWordCom2);
  EXPECT_EQ(rec.data_directory, "C:\\ARCHIVE");
  EXPECT_EQ(rec.program_directory, "C:\\RPT");

  HostConfig cfg;
  LoadHostConfig(cfg, folder + "/HOST.INI", CheckVirtualSetting);
  // What rptinst writes has to load with no notice, or the programs would complain about a fresh
  // folder.
  EXPECT_TRUE(cfg.notices.empty());
  EXPECT_EQ(cfg.com[0], "virtual");
  EXPECT_EQ(cfg.com[1], "/dev/ttyUSB1");
  // The array is indexed by drive letter from A, so C: is element 2 and a: is element 0.
  EXPECT_EQ(cfg.drives[2], "drive-c");
  EXPECT_EQ(cfg.drives[0], "/tmp");
  EXPECT_EQ(cfg.trace_file, "bus.trace");
  EXPECT_EQ(HostIniVirtualSettings(cfg).memory_file, "repeater.mem");

  // The help file is a copy byte for byte of the one in the source tree.
  EXPECT_EQ(Slurp(folder + "/ZN4HELP.DTA"), Slurp(SourceDir() + "/data/ZN4HELP.DTA"));
}

TEST_F(RptinstTest, TheDefaultsAreCom1AndDriveC) {
  // Only the folder is named, so every value checked below is one that rptinst chose by itself.
  ASSERT_EQ(Rptinst("'" + folder + "'"), 0) << err;
  InstallRecord rec = Install();
  EXPECT_EQ(rec.port_word, kDefaultPortWord);
  EXPECT_EQ(rec.data_directory, "C:");
  EXPECT_EQ(rec.program_directory, "C:\\QVNL\\LUMENAR");
  HostConfig cfg;
  LoadHostConfig(cfg, folder + "/HOST.INI");
  EXPECT_EQ(cfg.com[0], "/dev/ttyS0");
  // With no --drive option no host directory is set for C:, which loads as an empty string.
  EXPECT_EQ(cfg.drives[2], "");
}

TEST_F(RptinstTest, ExistingFilesAreNeverLost) {
  // This first run fills the folder; the later steps each build on the state the step before has
  // left.
  ASSERT_EQ(Rptinst("--com1=virtual '" + folder + "'"), 0);
  // The same settings again change nothing.
  ASSERT_EQ(Rptinst("--com1=virtual '" + folder + "'"), 0);
  // A file whose new content equals the old is reported as unchanged, and a rerun of this kind
  // needs no --force.
  EXPECT_NE(out.find("HOST.INI unchanged"), std::string::npos) << out;

  // A file that differs stops the run before anything is written.
  const std::string host_ini = Slurp(folder + "/HOST.INI");
  // The temporary stream is closed at the end of the statement, so the edit is on disk before
  // rptinst starts.
  std::ofstream(folder + "/ZN4HELP.DTA", std::ios::binary) << "edited by hand\r\n";
  // The conflict lies in the help file alone, yet the new COM1 must not reach HOST.INI either: the
  // run writes all it has to or nothing.
  EXPECT_EQ(Rptinst("--com1=/dev/ttyUSB0 '" + folder + "'"), 2);
  EXPECT_NE(err.find("--force"), std::string::npos) << err;
  EXPECT_EQ(Slurp(folder + "/HOST.INI"), host_ini);
  EXPECT_EQ(Slurp(folder + "/ZN4HELP.DTA"), "edited by hand\r\n");

  // --force replaces it and keeps the old one beside it.
  EXPECT_EQ(Rptinst("--force --com1=/dev/ttyUSB0 '" + folder + "'"), 0) << err;
  EXPECT_EQ(Slurp(folder + "/ZN4HELP.DTA.BAK"), "edited by hand\r\n");
  // The text saved before the refused run serves twice: it showed that HOST.INI was left alone
  // then, and here that the copy holds the content just before the replacement.
  EXPECT_EQ(Slurp(folder + "/HOST.INI.BAK"), host_ini);
  EXPECT_NE(Slurp(folder + "/HOST.INI").find("COM1 = /dev/ttyUSB0"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder + "/INSTALL.DTA.BAK"));  // it had not changed
  // No name with .tmp in it may be left in the folder once the runs are over.
  for (const auto& e : fs::directory_iterator(folder)) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

TEST_F(RptinstTest, AMissingHelpFileOrFolderIsNamed) {
  // The folder is good here and only the source of the help file is missing, so the empty folder
  // shows that the source is checked before the first write.
  EXPECT_EQ(Rptinst("--help-file=/no/such/ZN4HELP.DTA '" + folder + "'"), 2);
  EXPECT_NE(err.find("/no/such/ZN4HELP.DTA"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(folder));
  // rptinst does not make the site folder itself; a path that does not exist is refused, and the
  // message names it.
  EXPECT_EQ(Rptinst("'" + dir + "/nowhere'"), 2);
  EXPECT_NE(err.find("nowhere"), std::string::npos);
}

// Inputs that are no regular file, or too large to be a help file, are
// refused at once: none is waited on, none read whole into memory.
TEST_F(RptinstTest, AHelpFileThatIsNoRegularFileOrTooLargeIsRefused) {
  std::string fifo = dir + "/FIFO";
  // Nothing ever opens this FIFO for writing, so an open that blocks would hang the test here
  // instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string big = dir + "/BIG.DTA";
  // 2 << 20 is 2097152 bytes, twice the limit of 1048576 that the message names.
  std::ofstream(big, std::ios::binary) << std::string(2 << 20, 'x');
  struct Case {
    std::string help;
    std::string why;
  };
  // /dev/zero never comes to an end, so reading it whole would not finish; the directory and the
  // FIFO are refused in the same words.
  const Case cases[] = {
      {"/dev/zero", "not a regular file"},
      {fifo, "not a regular file"},
      {dir, "not a regular file"},
      {big, "larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Rptinst("--help-file='" + c.help + "' '" + folder + "'"), 2) << c.help;
    // The reason is matched only as far as c.why goes, which leaves room for the kind of file to
    // be named after it.
    EXPECT_NE(err.find("cannot read the help file " + c.help + ": " + c.why), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(folder)) << c.help;
  }
}

// New files take what the umask leaves; replaced ones keep their own mode.
TEST_F(RptinstTest, ModesFollowTheUmaskOrTheFileReplaced) {
  // umask belongs to the shell and must be set in the one that starts the tool, hence Run with a
  // whole command line instead of Rptinst. Under 077 a file asked for as 0666 comes out as 0600,
  // the mode expected below.
  ASSERT_EQ(Run("umask 077; '" + tool + "' '" + folder + "'"), 0) << err;
  for (const char* name : {"INSTALL.DTA", "HOST.INI", "ZN4HELP.DTA"}) {
    EXPECT_EQ(fs::status(folder + "/" + name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
  }
  ::chmod((folder + "/HOST.INI").c_str(), 0664);
  // Under umask 022 a new file would get at most 0644, so the group's write bit in 0664 can come
  // only from the file replaced. The changed COM1 makes HOST.INI differ, so that it really is
  // written anew.
  ASSERT_EQ(Run("umask 022; '" + tool + "' --force --com1=virtual '" + folder + "'"), 0) << err;
  EXPECT_EQ(fs::status(folder + "/HOST.INI").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write | fs::perms::others_read);
}

TEST_F(RptinstTest, AFifoInPlaceOfAFileOfTheFolderStopsTheRun) {
  // With no writer on the FIFO, a run that waited for its content would never return.
  ASSERT_EQ(::mkfifo((folder + "/HOST.INI").c_str(), 0600), 0);
  EXPECT_EQ(Rptinst("'" + folder + "'"), 2);
  EXPECT_NE(err.find("cannot read the existing " + folder + "/HOST.INI: not a regular file"),
            std::string::npos)
      << err;
  // INSTALL.DTA was missing and could have been written, but the files already in the folder are
  // looked at before any is laid out.
  EXPECT_FALSE(fs::exists(folder + "/INSTALL.DTA"));
}

TEST_F(RptinstTest, ADriveDirectoryThatIsNotThereIsWarnedAbout) {
  // The missing directory does not stop the run: the status is 0, and the warning points to the
  // line in HOST.INI and names the path.
  EXPECT_EQ(Rptinst("--drive=C:=missing '" + folder + "'"), 0);
  EXPECT_NE(err.find("warning: HOST.INI line"), std::string::npos) << err;
  EXPECT_NE(err.find("missing is not a directory"), std::string::npos) << err;
}

TEST_F(RptinstTest, TheDemoSetUpIsRepeatableAndKeepsTheDemosData) {
  const std::string demo = dir + "/demo";
  // The script takes the build directory first and the demo's folder second. The folder does not
  // exist yet, so the script has to make it.
  const std::string setup = "sh '" + SourceDir() + "/data/demo-setup.sh' '" + BuildDir() + "' '" + demo + "'";
  ASSERT_EQ(Run(setup), 0) << err;
  EXPECT_TRUE(fs::is_directory(demo + "/drive-c/ARCHIVE"));
  HostConfig cfg;
  LoadHostConfig(cfg, demo + "/HOST.INI", CheckVirtualSetting);
  EXPECT_TRUE(cfg.notices.empty());
  EXPECT_EQ(cfg.com[0], "virtual");
  EXPECT_EQ(HostIniVirtualSettings(cfg).memory_file, "repeater.mem");
  // C: is mapped to drive-c, which is taken relative to the demo's folder, and the backslashes
  // become slashes: C:\ARCHIVE\NAME.UDT ends up as drive-c/ARCHIVE/NAME.UDT below it.
  EXPECT_EQ(HostPathOf(cfg, "C:\\ARCHIVE\\NAME.UDT", demo), demo + "/drive-c/ARCHIVE/NAME.UDT");
  // Install reads INSTALL.DTA from folder, so folder is pointed at the demo first.
  folder = demo;
  EXPECT_EQ(Install().data_directory, "C:\\ARCHIVE");

  // These two files play the part of data left by earlier use of the demo; the second set-up must
  // leave both as they are.
  std::ofstream(demo + "/repeater.mem", std::ios::binary) << "memory";
  std::ofstream(demo + "/drive-c/ARCHIVE/SITE1.UDT", std::ios::binary) << "archive";
  ASSERT_EQ(Run(setup), 0) << err;
  EXPECT_EQ(Slurp(demo + "/repeater.mem"), "memory");
  EXPECT_EQ(Slurp(demo + "/drive-c/ARCHIVE/SITE1.UDT"), "archive");
  // A replaced HOST.INI would have left this copy, so its absence shows that the second set-up did
  // not replace it.
  EXPECT_FALSE(fs::exists(demo + "/HOST.INI.BAK"));

  // Without its arguments the script refuses with the same status 2 that rptinst uses for bad use.
  EXPECT_EQ(Run("sh '" + SourceDir() + "/data/demo-setup.sh'"), 2);
}

TEST_F(RptinstTest, TheDemoSetUpLaysOutOnlyWhatIsMissingAndKeepsHandEdits) {
  const std::string demo = dir + "/demo";
  const std::string setup = "sh '" + SourceDir() + "/data/demo-setup.sh' '" + BuildDir() + "' '" + demo + "'";
  ASSERT_EQ(Run(setup), 0) << err;
  // The help file's content is kept so that the one laid out again can be compared with it after
  // the removal below.
  const std::string help = Slurp(demo + "/ZN4HELP.DTA");
  // A single line added by hand is enough to make HOST.INI differ from what the script would lay
  // out.
  const std::string edited = Slurp(demo + "/HOST.INI") + "VIRTUAL.NOISE = 0.01 # by hand\n";
  std::ofstream(demo + "/HOST.INI", std::ios::binary) << edited;
  // Now one file is missing and another is edited, so the next set-up has to restore the first
  // without touching the second.
  fs::remove(demo + "/ZN4HELP.DTA");

  ASSERT_EQ(Run(setup), 0) << err;
  EXPECT_EQ(Slurp(demo + "/HOST.INI"), edited);
  EXPECT_EQ(Slurp(demo + "/ZN4HELP.DTA"), help);
  EXPECT_NE(out.find("ZN4HELP.DTA"), std::string::npos) << out;
  // The output may name only what was laid out, and the edited file was not.
  EXPECT_EQ(out.find("HOST.INI"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(demo + "/HOST.INI.BAK"));

  // With nothing missing, a third set-up changes nothing and says so.
  ASSERT_EQ(Run(setup), 0) << err;
  EXPECT_NE(out.find("kept as it is"), std::string::npos) << out;
  EXPECT_EQ(Slurp(demo + "/HOST.INI"), edited);
}

// History and verification are on in a new folder without being asked for, and both can be turned
// off by option.
TEST_F(RptinstTest, ANewFolderKeepsAHistoryAndVerifies) {
  ASSERT_EQ(Rptinst("'" + folder + "'"), 0) << err;
  HostConfig cfg;
  LoadHostConfig(cfg, folder + "/HOST.INI");
  EXPECT_TRUE(cfg.notices.empty());
  EXPECT_EQ(cfg.history_dir, "history");
  EXPECT_TRUE(cfg.verify);
  ASSERT_EQ(Rptinst("--history=off --verify=OFF '" + dir + "/other'"), 2);  // no such folder
  fs::create_directory(dir + "/other");
  // The same command line that was refused above succeeds once the folder is there; the value OFF
  // is accepted in capitals.
  ASSERT_EQ(Rptinst("--history=off --verify=OFF '" + dir + "/other'"), 0) << err;
  HostConfig other;
  LoadHostConfig(other, dir + "/other/HOST.INI");
  // HISTORY turned off loads as an empty directory name, not as a separate flag.
  EXPECT_EQ(other.history_dir, "");
  EXPECT_FALSE(other.verify);
  EXPECT_EQ(Rptinst("--verify=maybe '" + folder + "'"), 2);
  EXPECT_NE(err.find("--verify"), std::string::npos) << err;
}

// A new folder leaves FRAMES to the line; --frames names it, and a rerun
// with it changes only that line.
TEST_F(RptinstTest, FramesAreLeftToTheLineUnlessNamed) {
  ASSERT_EQ(Rptinst("'" + folder + "'"), 0) << err;
  HostConfig cfg;
  LoadHostConfig(cfg, folder + "/HOST.INI");
  EXPECT_EQ(cfg.frames, FrameForm::kByLine);
  // The whole text is searched, so the word may not turn up even in a comment of a new HOST.INI.
  EXPECT_EQ(Slurp(folder + "/HOST.INI").find("FRAMES"), std::string::npos);
  ASSERT_EQ(Rptinst("--frames=Paced '" + folder + "'"), 0) << err;
  std::string ini = Slurp(folder + "/HOST.INI");
  // The value was given as Paced but is written in lower case.
  EXPECT_NE(ini.find("FRAMES = paced\n"), std::string::npos) << ini;
  ASSERT_EQ(Rptinst("--frames=whole '" + folder + "'"), 0) << err;
  // The settings are reset so that nothing from the first load can carry over into the second.
  cfg = HostConfig{};
  LoadHostConfig(cfg, folder + "/HOST.INI");
  EXPECT_TRUE(cfg.notices.empty());
  EXPECT_EQ(cfg.frames, FrameForm::kWhole);
  EXPECT_TRUE(cfg.verify);
  EXPECT_EQ(Rptinst("--frames=bytes '" + folder + "'"), 2);
  EXPECT_NE(err.find("--frames: whole or paced, not \"bytes\""), std::string::npos) << err;
  fs::create_directory(dir + "/fresh");
  ASSERT_EQ(Rptinst("--frames=whole '" + dir + "/fresh'"), 0) << err;
  // Asked for on the first run, the line goes directly after BACKUP, the place this check fixes.
  EXPECT_NE(Slurp(dir + "/fresh/HOST.INI").find("BACKUP = on\nFRAMES = whole\n"),
            std::string::npos);
}

TEST_F(RptinstTest, ANewFolderBacksUpBeforeProgrammingAndARerunCanTurnItOff) {
  ASSERT_EQ(Rptinst("'" + folder + "'"), 0) << err;
  // The newline in front ties the match to the start of a line.
  EXPECT_NE(Slurp(folder + "/HOST.INI").find("\nBACKUP = on\n"), std::string::npos);
  HostConfig cfg;
  LoadHostConfig(cfg, folder + "/HOST.INI");
  EXPECT_TRUE(cfg.backup);
  // Changing a setting by naming its option needs no --force, even though HOST.INI then differs
  // from before.
  ASSERT_EQ(Rptinst("--backup=OFF '" + folder + "'"), 0) << err;
  HostConfig off;
  LoadHostConfig(off, folder + "/HOST.INI");
  EXPECT_FALSE(off.backup);
  EXPECT_TRUE(off.verify);  // only what the option names changes
  EXPECT_EQ(Rptinst("--backup=sometimes '" + folder + "'"), 2);
  EXPECT_NE(err.find("--backup: on or off, not \"sometimes\""), std::string::npos) << err;
}

// Every option that --help shows as taking on|off takes nothing else: a
// folder after it is refused as its value instead of being swallowed.
TEST_F(RptinstTest, AnOnOffOptionRefusesAnyOtherValue) {
  // The options are taken from the help text itself, so a new one shown as on|off is tested with
  // no change here.
  ASSERT_EQ(Rptinst("--help"), 0);
  std::vector<std::string> options;
  std::istringstream help(out);
  std::string line;
  while (std::getline(help, line)) {
    std::istringstream words(line);
    std::string name, value;
    // A line counts when its first word starts with -- and its second is exactly on|off: "--verify
    // on|off" followed by any text adds --verify to the list.
    if (words >> name >> value && name.rfind("--", 0) == 0 && value == "on|off")
      options.push_back(name);
  }
  // Without this, a change in the layout of the help would leave the list empty and the test would
  // pass without trying anything.
  ASSERT_FALSE(options.empty()) << out;
  for (const std::string& o : options) {
    SCOPED_TRACE(o);
    // In the first form the folder itself is taken as the value, and in the second a dot stands
    // there; the last two give a wrong and an empty value after the equals sign.
    const std::string refused[] = {o + " '" + folder + "'", o + " . '" + folder + "'",
                                   o + "=yes '" + folder + "'", o + "= '" + folder + "'"};
    for (const std::string& args : refused) {
      EXPECT_EQ(Rptinst(args), 2) << args;
      EXPECT_TRUE(fs::is_empty(folder)) << args;
    }
    // Repeated on its own because err now belongs to the last form of the loop, while the full
    // message is checked for the dot.
    EXPECT_EQ(Rptinst(o + " . '" + folder + "'"), 2);
    EXPECT_EQ(err, "rptinst: " + o + ": on or off, not \".\" (see rptinst --help)\n");
    // Both ways of giving the value are tried, as the next word and after an equals sign, and in
    // mixed case.
    ASSERT_EQ(Rptinst(o + " ON '" + folder + "'"), 0) << err;
    ASSERT_EQ(Rptinst(o + "=Off '" + folder + "'"), 0) << err;
    // The next option needs an empty folder again, since its refusals are judged by the folder
    // staying empty.
    fs::remove_all(folder);
    fs::create_directory(folder);
  }
}

// --keys writes HOST.INI's KEYS, esc-digit or off; a new folder without it
// gets no KEYS line, which is off.
TEST_F(RptinstTest, KeysWritesEscDigitOrOff) {
  // HOST.INI is loaded afresh at each call, so the helper shows the state after the latest run and
  // also checks that the file loads without a notice.
  auto keys = [&] {
    HostConfig cfg;
    LoadHostConfig(cfg, folder + "/HOST.INI");
    EXPECT_TRUE(cfg.notices.empty());
    return cfg.keys;
  };
  ASSERT_EQ(Rptinst("'" + folder + "'"), 0) << err;
  EXPECT_EQ(Slurp(folder + "/HOST.INI").find("KEYS"), std::string::npos);
  EXPECT_EQ(keys(), HostKeys::kOff);
  ASSERT_EQ(Rptinst("--keys=Esc-Digit '" + folder + "'"), 0) << err;
  EXPECT_NE(Slurp(folder + "/HOST.INI").find("\nKEYS = esc-digit\n"), std::string::npos);
  EXPECT_EQ(keys(), HostKeys::kEscDigit);
  // Off is now written out as a line of its own, although a file without the line reads the same.
  ASSERT_EQ(Rptinst("--keys off '" + folder + "'"), 0) << err;
  EXPECT_NE(Slurp(folder + "/HOST.INI").find("\nKEYS = off\n"), std::string::npos);
  EXPECT_EQ(keys(), HostKeys::kOff);
  const std::string before = Slurp(folder + "/HOST.INI");
  // The folder is taken as the value of --keys and refused, so it is never mistaken for the site
  // to set up.
  EXPECT_EQ(Rptinst("--keys '" + folder + "'"), 2);
  EXPECT_EQ(Rptinst("--keys=alt '" + folder + "'"), 2);
  EXPECT_EQ(err, "rptinst: --keys: esc-digit or off, not \"alt\" (see rptinst --help)\n");
  EXPECT_EQ(Slurp(folder + "/HOST.INI"), before);
}

// A device for COM1 or COM2 that is not there yet (an adapter plugged in
// later) is written all the same, with a warning that names it; one that is
// there, or the virtual repeater, is written without a word.
TEST_F(RptinstTest, ADeviceThatIsNotThereYetIsWrittenWithAWarning) {
  const std::string missing = dir + "/ttyUSB-not-plugged-in";
  // /dev/null exists on the host, so only COM1 may draw a warning; err is compared whole to prove
  // it.
  ASSERT_EQ(Rptinst("--com1='" + missing + "' --com2=/dev/null '" + folder + "'"), 0) << err;
  EXPECT_EQ(err, "rptinst: warning: COM1 = " + missing +
                     " does not exist yet; written all the same (plug the adapter in before the "
                     "programs start)\n");
  HostConfig cfg;
  LoadHostConfig(cfg, folder + "/HOST.INI");
  EXPECT_EQ(cfg.com[0], missing);
  EXPECT_EQ(cfg.com[1], "/dev/null");
  ASSERT_EQ(Rptinst("--com2='" + missing + "' '" + folder + "'"), 0) << err;
  EXPECT_NE(err.find("COM2 = " + missing + " does not exist yet"), std::string::npos) << err;
  // The virtual repeater is known in capitals and with a suffix after the colon, and neither form
  // is looked for as a device.
  ASSERT_EQ(Rptinst("--com1=virtual --com2=VIRTUAL:ftdi '" + folder + "'"), 0) << err;
  EXPECT_EQ(err, "");
}

TEST_F(RptinstTest, ARerunWithOneOptionKeepsEveryOtherSettingAndUnknownLine) {
  fs::create_directory(folder + "/drive-c");
  ASSERT_EQ(Rptinst("--port=COM2 --data-dir='C:\\ARCHIVE' --program-dir='C:\\RPT' "
                    "--com1=virtual --com2=/dev/ttyUSB1 --drive=C:=drive-c --trace=bus.trace "
                    "--virtual-memory=repeater.mem '" + folder + "'"),
            0)
      << err;
  // A technician's own lines, and a header an older rptinst wrote.
  std::string ini = Slurp(folder + "/HOST.INI");
  // The 13 characters replaced are "rptinst " and the five after it, exactly the length of
  // "rptinst 0.9.1".
  ini.replace(ini.find("rptinst "), std::string("rptinst ").size() + 5, "rptinst 0.9.1");
  // One line ends in CR LF and the other in LF alone, so the rerun must keep each line's own
  // ending, and the comment as well.
  ini += "VIRTUAL.NOISE = 0.01   # by hand\r\nSOMETHING.NEW = 7\n";
  std::ofstream(folder + "/HOST.INI", std::ios::binary) << ini;

  ASSERT_EQ(Rptinst("--com1=/dev/ttyUSB0 '" + folder + "'"), 0) << err;
  std::string now = Slurp(folder + "/HOST.INI");
  EXPECT_NE(now.find("COM1 = /dev/ttyUSB0\n"), std::string::npos) << now;
  // The old COM1 line must be replaced in its place; a second one added beside it would leave this
  // text in the file.
  EXPECT_EQ(now.find("COM1 = virtual"), std::string::npos) << now;
  EXPECT_NE(now.find("rptinst 0.9.1"), std::string::npos) << now;
  EXPECT_NE(now.find("VIRTUAL.NOISE = 0.01   # by hand\r\n"), std::string::npos) << now;
  EXPECT_NE(now.find("SOMETHING.NEW = 7\n"), std::string::npos) << now;
  EXPECT_EQ(Slurp(folder + "/HOST.INI.BAK"), ini);
  HostConfig cfg;
  LoadHostConfig(cfg, folder + "/HOST.INI");
  EXPECT_EQ(cfg.com[1], "/dev/ttyUSB1");
  EXPECT_EQ(cfg.drives[2], "drive-c");
  EXPECT_EQ(cfg.trace_file, "bus.trace");
  EXPECT_EQ(HostIniVirtualSettings(cfg).memory_file, "repeater.mem");
  EXPECT_DOUBLE_EQ(HostIniVirtualSettings(cfg).noise, 0.01);
  InstallRecord rec = Install();
  EXPECT_EQ(rec.port_word & kPortWordCom2, kPortWordCom2);
  EXPECT_EQ(rec.data_directory, "C:\\ARCHIVE");
  EXPECT_EQ(rec.program_directory, "C:\\RPT");
  // --com1 concerns HOST.INI alone, so INSTALL.DTA is not replaced and gets no copy.
  EXPECT_FALSE(fs::exists(folder + "/INSTALL.DTA.BAK"));

  // An INSTALL.DTA option changes only that field; --force changes nothing more.
  ASSERT_EQ(Rptinst("--force --data-dir='C:\\SITES' '" + folder + "'"), 0) << err;
  rec = Install();
  EXPECT_EQ(rec.data_directory, "C:\\SITES");
  EXPECT_EQ(rec.port_word & kPortWordCom2, kPortWordCom2);
  EXPECT_EQ(rec.program_directory, "C:\\RPT");
  // The data directory is kept in INSTALL.DTA, so HOST.INI must be the same to the byte, even
  // under --force.
  EXPECT_EQ(Slurp(folder + "/HOST.INI"), now);
  // What the first run wrote and no option named stays as it was.
  EXPECT_NE(now.find("HISTORY = history\nVERIFY = on\nBACKUP = on\n"), std::string::npos) << now;
}

TEST_F(RptinstTest, ATrailingBackslashIsRefused) {
  for (const char* d : {"C:\\CODEPLUG\\", "C:\\"}) {
    EXPECT_EQ(Rptinst("--data-dir='" + std::string(d) + "' '" + folder + "'"), 2) << d;
    EXPECT_NE(err.find("backslash"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(folder)) << d;
  }
}

TEST_F(RptinstTest, AMissingDataDirectoryIsMadeInsideItsDrivesFolder) {
  fs::create_directory(folder + "/drive-c");
  // Neither CODEPLUG nor SITES exists yet, so both levels have to be made below the directory that
  // stands for C:.
  ASSERT_EQ(Rptinst("--data-dir='C:\\CODEPLUG\\SITES' --drive=C:=drive-c '" + folder + "'"), 0)
      << err;
  EXPECT_TRUE(fs::is_directory(folder + "/drive-c/CODEPLUG/SITES"));
  EXPECT_NE(out.find("data directory C:\\CODEPLUG\\SITES made as"), std::string::npos) << out;
  // There already: nothing said.
  ASSERT_EQ(Rptinst("--data-dir='C:\\CODEPLUG\\SITES' --drive=C:=drive-c '" + folder + "'"), 0);
  EXPECT_EQ(out.find("made"), std::string::npos) << out;
  // A drive whose folder is missing, or a host path: only a warning.
  ASSERT_EQ(Rptinst("--data-dir='D:\\X' --drive=D:=nowhere '" + folder + "'"), 0);
  // A directory is made only inside a drive's folder that is already there; the drive's folder
  // itself is not made.
  EXPECT_FALSE(fs::exists(folder + "/nowhere"));
  EXPECT_NE(err.find("data directory D:\\X"), std::string::npos) << err;
  // This value is a path of the host and has no drive letter to map, so it is written with a
  // warning and not created.
  ASSERT_EQ(Rptinst("--data-dir='" + dir + "/hostdir' '" + folder + "'"), 0);
  EXPECT_FALSE(fs::exists(dir + "/hostdir"));
  EXPECT_NE(err.find("does not exist"), std::string::npos) << err;
}

}  // namespace
