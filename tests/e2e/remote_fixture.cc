/*
 * Sets up the near and far folders of a remote run under one temporary directory and builds the
 * command lines that run rptctl across them or in the far one. FarRepeater comes before
 * FarCodeplug, which reads back the memory file it writes. StrayFarFiles and IndexLines then
 * examine what the runs left on disk.
 */
#include "tests/e2e/remote_fixture.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "codeplug/codeplug_image.h"
#include "protocol/bus_protocol.h"
#include "repeater/repeater_memory.h"

namespace fs = std::filesystem;

// The log lies beside the far folder, not in it, so StrayFarFiles doesn't count it. temp is
// declared first, so its path exists before the others are built from it.
RemoteFixture::RemoteFixture()
    : near(temp.path() + "/near"), far(temp.path() + "/far"), log(temp.path() + "/far.log") {
  fs::create_directory(near);
  fs::create_directory(far);
}

void RemoteFixture::FarRepeater(int modes) {
  WriteWholeFile(far + "/HOST.INI", "COM1 = virtual\nVIRTUAL.MEMORY = repeater.mem\n");
  std::vector<uint8_t> m = FactoryRepeaterMemory();
  CodeplugImage im;
  std::copy_n(m.begin() + kCodeplugBusAddress, kImageSize, im.bytes.begin());
  im.bytes[kModeCountByte] = static_cast<uint8_t>(modes);
  // Has to follow the new mode count, or the image would carry the checksum of the old one.
  SetChecksum(im);
  std::copy(im.bytes.begin(), im.bytes.end(), m.begin() + kCodeplugBusAddress);
  WriteWholeFile(far + "/repeater.mem", std::string(m.begin(), m.end()));
}

std::string RemoteFixture::FarCodeplug() const {
  const std::string m = SlurpFile(far + "/repeater.mem");
  // Block 0 comes on top of the count, so 20 gives 21 blocks. The cast keeps counts above 127 from
  // going negative where char is signed, and at() throws if the file is too short.
  const size_t n = static_cast<uint8_t>(m.at(kBlockCountBusAddress));
  return m.substr(kCodeplugBusAddress, (n + 1) * kBlockSize);
}

std::string RemoteFixture::Rsh(const std::string& extra) const {
  std::string rsh = BuildDir() + "/tests/rsh_standin --home " + temp.path() + " --log " + log;
  return extra.empty() ? rsh : rsh + " " + extra;
}

std::vector<std::string> RemoteFixture::Remote(const std::vector<std::string>& args,
                                               const std::string& rsh_extra) const {
  std::vector<std::string> words = {Rptctl(),       "-C",  near, "--remote", "hill3:" + far,
                                    "--rsh",        Rsh(rsh_extra), "--remote-rptctl", Rptctl()};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

Launched RemoteFixture::RunThere(const std::vector<std::string>& args) {
  std::vector<std::string> words = {Rptctl(), "-C", far};
  words.insert(words.end(), args.begin(), args.end());
  return last = Launch(words);
}

std::vector<std::string> RemoteFixture::StrayFarFiles() const {
  std::vector<std::string> out;
  for (const std::string& f : FilesUnder(far)) {
    // A '$' makes even a history archive stray: history/A.UDT passes, history/A$.UDT is reported.
    const bool own = f == "HOST.INI" || f == "repeater.mem" || f == "history/index.tsv" ||
                     (f.rfind("history/", 0) == 0 && f.size() > 4 &&
                      f.compare(f.size() - 4, 4, ".UDT") == 0 && f.find('$') == std::string::npos);
    if (!own) out.push_back(f);
  }
  return out;
}

std::vector<std::string> RemoteFixture::IndexLines(const std::string& folder) {
  std::vector<std::string> out;
  std::istringstream in(SlurpFile(folder + "/history/index.tsv"));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') out.push_back(line);
  }
  return out;
}
