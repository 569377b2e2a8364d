// Archive files: any bytes decode to a description of at most 79 characters
// and encode back to the same bytes (a length above 79 counting as 79); a
// file of any length reads as a record only when it is long enough; a
// record saved is read back as it was, byte for byte.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/archive_record.h"
#include "fuzz/fuzz_support.h"
#include "prog/archive_file.h"
#include "prog/programmer_tables.h"

namespace {

constexpr std::string_view kArchiveName = "FUZZ.UDT";

}  // namespace

// The programs read one record of an archive file and nothing past it; two
// records' room leaves any longer file its say.
FUZZ_INPUT_LIMIT(2 * kArchiveRecordSize)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ArchiveBytes bytes{};
  std::copy_n(data, std::min(size, bytes.size()), bytes.begin());
  ArchiveRecord rec;
  DecodeArchiveRecord(bytes, rec);
  FuzzCheck(rec.description.size() <= kMaxDescription, "description past 79 characters");
  ArchiveBytes again{};
  EncodeArchiveRecord(rec, again);
  ArchiveBytes want = bytes;
  want[kArchiveDescriptionLengthOffset] =
      static_cast<uint8_t>(std::min<size_t>(want[kArchiveDescriptionLengthOffset], kMaxDescription));
  FuzzCheck(again == want, "decode then encode changed the bytes");

  ClearScratchExcept({});
  TestPlatform tp;
  tp.p.files.current_directory = FuzzScratchDir();
  Shell sh{&tp.p, &kProgrammerTables, {}};

  // The input as an archive file of its own length.
  PutScratchFile(kArchiveName, std::string_view(reinterpret_cast<const char*>(data), size));
  ArchiveRecord read;
  bool failed = ReadArchiveRecord(sh, read, kArchiveName);
  FuzzCheck(failed == (size < kArchiveRecordSize), "a read failed or succeeded against the file's length");
  if (!failed) {
    ArchiveBytes read_bytes{};
    EncodeArchiveRecord(read, read_bytes);
    FuzzCheck(read_bytes == want, "the file read differs from its bytes decoded");
  }

  // Saved and got back.
  FuzzCheck(!WriteArchiveRecord(sh, rec, kArchiveName), "a save in a writable directory failed");
  std::string file = GetScratchFile(kArchiveName);
  FuzzCheck(file == std::string(want.begin(), want.end()), "the saved file is not the record's bytes");
  ArchiveRecord got;
  FuzzCheck(!ReadArchiveRecord(sh, got, kArchiveName), "a saved file cannot be read");
  FuzzCheck(got.image.bytes == rec.image.bytes && got.description == rec.description &&
                got.description_field == rec.description_field,
            "a record saved and read back changed");
  return 0;
}
