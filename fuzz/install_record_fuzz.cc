// The installation record INSTALL.DTA: any bytes decode to texts that fit
// their fields, encode back to the same record, and the file of any length
// is read by the program without a fault; any record encodes only when its
// texts fit, and then decodes to itself.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/install_file.h"
#include "fuzz/fuzz_support.h"
#include "prog/programmer_tables.h"
#include "shell/install_alerts.h"

namespace {

// What the record made of the input's parts takes at most: the port word,
// a length word and up to 299 bytes, two length bytes and up to 510 bytes.
constexpr size_t kMadeRecordInput = 2 + 2 + 299 + 1 + 1 + 2 * 255;

}  // namespace

// INSTALL.DTA is read one record far, and a byte more is a longer file; the
// made record may take more of the input.
FUZZ_INPUT_LIMIT(std::max(kInstallRecordSize + 1, kMadeRecordInput))

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader in{{data, size}};

  // Bytes to record and back.
  InstallBytes bytes{};
  std::copy_n(data, std::min(size, bytes.size()), bytes.begin());
  InstallRecord rec = DecodeInstallRecord(bytes);
  FuzzCheck(rec.data_directory.size() <= kInstallMaxText, "data directory past its field");
  FuzzCheck(rec.program_directory.size() <= kInstallMaxText, "program directory past its field");
  InstallBytes again{};
  FuzzCheck(EncodeInstallRecord(rec, again), "a decoded record does not encode");
  InstallRecord back = DecodeInstallRecord(again);
  FuzzCheck(back.port_word == rec.port_word && back.data_directory == rec.data_directory &&
                back.program_directory == rec.program_directory,
            "decode, encode, decode changed the record");

  // A record made of the input's parts.
  InstallRecord made;
  made.port_word = in.Word();
  made.data_directory = in.Text(in.Word() % 300);
  made.program_directory = in.Text(in.Byte() + in.Byte());
  InstallBytes out{};
  bool fits = made.data_directory.size() <= kInstallMaxText && made.program_directory.size() <= kInstallMaxText;
  FuzzCheck(EncodeInstallRecord(made, out) == fits, "encode refused a record that fits, or took one that does not");
  if (fits) {
    InstallRecord read = DecodeInstallRecord(out);
    FuzzCheck(read.port_word == made.port_word && read.data_directory == made.data_directory &&
                  read.program_directory == made.program_directory,
              "encode then decode changed the record");
  }

  // The whole input as the file the programs read at start-up.
  PutScratchFile(kInstallFileName, std::string_view(reinterpret_cast<const char*>(data), size));
  TestPlatform tp;
  tp.p.files.current_directory = FuzzScratchDir();
  Shell sh{&tp.p, &kProgrammerTables, {}};
  InstallRecord from_file;
  ReadInstallFile(sh, from_file);
  FuzzCheck(from_file.data_directory.size() <= kInstallMaxText, "file: data directory past its field");
  if (size >= kInstallRecordSize) {
    FuzzCheck(from_file.port_word == rec.port_word && from_file.data_directory == rec.data_directory &&
                  from_file.program_directory == rec.program_directory,
              "the file read differs from its bytes decoded");
  }
  return 0;
}
